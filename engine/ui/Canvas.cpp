/*
 * Lays out rectangles under a canvas and draws the outermost canvases as render overlays. Each
 * object becomes a UiNode, a rectangle in its own units with a transform to the screen, and each
 * child's node is worked out from its parent's, starting at rootNodeFor. nodeOf does this for one
 * object on demand, while draw does it for the whole tree through detail::walk. No node is stored
 * here, so a changed field or screen size shows in the next call.
 */
#include "engine/ui/Canvas.h"

#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/DrawList2D.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Walk.h"

namespace engine::ui {

TUMBRELIX_DESCRIBE(RectTransform) {
    t.field("anchorMin", &RectTransform::anchorMin);
    t.field("anchorMax", &RectTransform::anchorMax);
    t.field("pivot", &RectTransform::pivot);
    t.field("anchoredPosition", &RectTransform::anchoredPosition);
    t.field("sizeDelta", &RectTransform::sizeDelta);
}

TUMBRELIX_DESCRIBE(CanvasScaler) {
    t.field("referenceResolution", &CanvasScaler::referenceResolution);
    t.field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
}

TUMBRELIX_DESCRIBE(Canvas) {
    t.field("sortOrder", &Canvas::sortOrder);
}

TUMBRELIX_DESCRIBE(CanvasGroup) {
    t.field("alpha", &CanvasGroup::alpha);
    t.field("interactable", &CanvasGroup::interactable);
    t.field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
}

// ---- Geometry -------------------------------------------------------------------------------

bool Affine2::invert(Vec2 p, Vec2& out) const {
    float det = x.x * y.y - y.x * x.y;
    // Written as a negated comparison so that a NaN determinant is refused too. A rectangle scaled
    // to nothing or turned edge on has no inverse.
    if (!(std::fabs(det) > 1e-12f)) return false;
    Vec2 d = p - origin;
    out = {(d.x * y.y - y.x * d.y) / det, (x.x * d.y - x.y * d.x) / det};
    return true;
}

bool UiNode::contains(Vec2 screenPoint) const {
    Vec2 local;
    // The point is tested in the rectangle's own space, which keeps the test exact for rotated
    // rectangles; one that cannot be inverted contains nothing.
    if (!toScreen.invert(screenPoint, local)) return false;
    return local.x >= rectMin.x && local.x <= rectMax.x && local.y >= rectMin.y && local.y <= rectMax.y;
}

UiNode RectTransform::place(const UiNode& parent) const {
    Vec2 parentSize = parent.rectMax - parent.rectMin;
    Vec2 aMin = parent.rectMin + anchorMin * parentSize;
    Vec2 aMax = parent.rectMin + anchorMax * parentSize;
    // sizeDelta is added to the span between the anchors. In a parent 800 wide, anchors 0 and 1
    // with a delta of -40 give 760; both anchors at 0.5 with a delta of 200 give 200.
    Vec2 size = aMax - aMin + sizeDelta;
    Vec2 pivotAt = aMin + (aMax - aMin) * pivot + anchoredPosition;

    // The Transform's rotation and scale, seen face on: a turn about Z rotates the rectangle, a
    // turn about X or Y foreshortens it.
    const Transform& tr = transform();
    Vec3 s = tr.localScale();
    Quat q = tr.localRotation();
    // Only x and y of the turned axes are kept below, so a turn of 60 degrees about Y halves the
    // width.
    Vec3 ax = q * Vec3(s.x, 0.f, 0.f);
    Vec3 ay = q * Vec3(0.f, s.y, 0.f);
    Affine2 local{{ax.x, ax.y}, {ay.x, ay.y}, pivotAt};

    UiNode n;
    n.toScreen = parent.toScreen.then(local);
    // The pivot is the local origin, so rotation and scale act about it: a width of 200 with pivot
    // 0.25 runs from -50 to 150.
    n.rectMin = -pivot * size;
    n.rectMax = (Vec2(1.f) - pivot) * size;
    return n;
}

bool nodeOf(const GameObject& o, Vec2 screen, UiNode& out) {
    Canvas* canvas = Canvas::of(o);
    if (!canvas) return false;
    std::vector<const GameObject*> chain;
    // Collected from the object upwards, then placed in reverse, because each node needs its
    // parent's first. For the canvas's own object the chain is empty and the root node is the
    // answer.
    for (const GameObject* p = &o; p && p != &canvas->gameObject(); p = p->parent()) chain.push_back(p);
    UiNode n = canvas->rootNodeFor(screen);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) n = detail::childNode(**it, n);
    out = n;
    return true;
}

UiNode RectTransform::node() const {
    UiNode n;
    if (!nodeOf(gameObject(), Canvas::screenSize(), n)) {
        // Not under a canvas: laid out in a parent rectangle of zero size at the origin.
        n = place(UiNode{});
    }
    return n;
}

// The upright box around the four corners: a square of side 100 turned by 45 degrees gives one
// about 141 wide.
ScreenRect RectTransform::screenRect() const {
    auto c = node().corners();
    ScreenRect r{c[0], c[0]};
    for (auto& p : c) {
        r.min = glm::min(r.min, p);
        r.max = glm::max(r.max, p);
    }
    return r;
}

// ---- Scaling --------------------------------------------------------------------------------

float CanvasScaler::scaleFactorFor(Vec2 screen) const {
    if (!(screen.x > 0.f && screen.y > 0.f && referenceResolution.x > 0.f && referenceResolution.y > 0.f))
        return 1.f;
    float match = std::clamp(matchWidthOrHeight, 0.f, 1.f);
    float logW = std::log(screen.x / referenceResolution.x);
    float logH = std::log(screen.y / referenceResolution.y);
    // Blending the logarithms makes doubling and halving cancel out: a screen twice the reference
    // width and half its height gives 1 at a match of 0.5, where a plain average would give 1.25.
    float f = std::exp(logW + (logH - logW) * match);
    // A NaN match passes through the clamp and ends up here as a scale of 1.
    return std::isfinite(f) && f > 0.f ? f : 1.f;
}

// ---- Canvas ---------------------------------------------------------------------------------

Canvas::~Canvas() {
    // The overlay's callback holds `this`, so it must be gone before the canvas is.
    unregisterOverlay();
}

Vec2 Canvas::screenSize() {
    return input::current().screenSize();
}

float Canvas::scaleFactorFor(Vec2 screen) const {
    auto* scaler = gameObject().getComponent<CanvasScaler>();
    return scaler && scaler->enabled() ? scaler->scaleFactorFor(screen) : 1.f;
}

UiNode Canvas::rootNodeFor(Vec2 screen) const {
    float f = scaleFactorFor(screen);
    UiNode n;
    n.toScreen = Affine2{{f, 0.f}, {0.f, f}, {0.f, 0.f}};
    n.rectMin = Vec2(0.f);
    // The root rectangle is in canvas units: 1600 by 1200 pixels at a scale of 2 is laid out as
    // 800 by 600, and toScreen multiplies it back.
    n.rectMax = glm::max(screen, Vec2(0.f)) / f;
    return n;
}

bool Canvas::isRoot() const {
    for (const GameObject* p = gameObject().parent(); p; p = p->parent())
        if (p->getComponent<Canvas>()) return false;
    return true;
}

Canvas* Canvas::of(const GameObject& o) {
    Canvas* found = nullptr;
    for (const GameObject* p = &o; p; p = p->parent())
        if (auto* c = p->getComponent<Canvas>()) found = c;
    return found;
}

void Canvas::draw(render::DrawList2D& list, Vec2 screen) const {
    DrawContext ctx{list, scaleFactorFor(screen), 1.f};
    auto visit = [&](const GameObject& o, const UiNode& node, const detail::WalkState& s) {
        // Returning false keeps the walk out of the children.
        if (s.alpha <= 0.f) return false;  // nothing below can show either
        ctx.alpha = s.alpha;
        for (auto& c : o.components()) {
            auto* g = dynamic_cast<Graphic*>(c.get());
            if (g && !g->destroyed() && g->enabled()) g->draw(ctx, node);
        }
        return true;
    };
    detail::walk(gameObject(), rootNodeFor(screen), {}, visit);
}

void Canvas::registerOverlay() {
    // Dropping the old overlay first leaves a canvas with one at most, however often this is
    // called.
    unregisterOverlay();
    registeredOrder_ = sortOrder;
    // Only the current world's interface is drawn: a world set aside (the session while a kept
    // run plays back in its own) keeps its canvases, and they stay unseen.
    overlayId_ = render::addOverlay(sortOrder, [this](render::DrawList2D& list, Vec2 screen) {
        if (isActiveAndEnabled() && &world() == World::currentOrNull()) draw(list, screen);
    });
}

void Canvas::unregisterOverlay() {
    // A negative id means nothing is registered, which lets onDisable and the destructor both call
    // this.
    if (overlayId_ < 0) return;
    render::removeOverlay(overlayId_);
    overlayId_ = -1;
}

void Canvas::onEnable() {
    // A nested canvas is drawn by its root's walk; an overlay of its own would draw it twice.
    if (isRoot()) registerOverlay();
}

void Canvas::onDisable() {
    unregisterOverlay();
}

void Canvas::lateUpdate() {
    // Follows changes of order and of nesting made since the canvas came on.
    bool root = isRoot();
    // The order is handed over only when the overlay is added, so a changed sortOrder means
    // registering again.
    if (!root && overlayId_ >= 0)
        unregisterOverlay();
    else if (root && (overlayId_ < 0 || registeredOrder_ != sortOrder))
        registerOverlay();
}

}  // namespace engine::ui
