/*
 * Finds which graphics lie under a screen point and passes each raycaster update on to pointer
 * dispatch. One caster walks its own part of the hierarchy, gathers the graphics that are hit and
 * returns them in reverse order of the walk. The static query ranks the casters on active root
 * canvases and asks each in turn until one reports a hit; the pointer-over-interface checks only
 * test that result for null.
 */
#include "engine/ui/Raycaster.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Walk.h"

namespace engine::ui {

void runPointerDispatch(World& world);  // Button.cpp

TUMBRELIX_DESCRIBE(GraphicRaycaster) {}

std::vector<Graphic*> GraphicRaycaster::raycast(Vec2 screenPoint) const {
    std::vector<Graphic*> hits;
    // A raycaster sits on a canvas, or on a panel inside one (it then sees that panel only).
    auto* canvas = gameObject().getComponent<Canvas>();
    if (!canvas) canvas = Canvas::of(gameObject());
    if (!canvas || !canvas->isActiveAndEnabled() || !isActiveAndEnabled()) return hits;
    Vec2 screen = Canvas::screenSize();
    UiNode root;
    if (canvas->isRoot() && &canvas->gameObject() == &gameObject())
        root = canvas->rootNodeFor(screen);
    else if (!nodeOf(gameObject(), screen, root))
        return hits;
    auto visit = [&](const GameObject& o, const UiNode& node, const detail::WalkState& s) {
        if (!s.blocksRaycasts || s.alpha <= 0.f) return false;  // a hidden view takes no touches
        for (auto& c : o.components()) {
            auto* g = dynamic_cast<Graphic*>(c.get());
            if (g && !g->destroyed() && g->enabled() && g->raycastTarget && g->hit(node, screenPoint))
                hits.push_back(g);
        }
        return true;
    };
    detail::walk(gameObject(), root, {}, visit);
    // The walk appends in visiting order, so the last graphic visited must be moved to the front,
    // which is the entry topmostAt takes.
    std::reverse(hits.begin(), hits.end());
    return hits;
}

Graphic* GraphicRaycaster::topmostAt(Vec2 screenPoint) {
    World* world = World::currentOrNull();
    if (!world) return nullptr;
    std::vector<GraphicRaycaster*> casters;
    for (auto* r : world->findObjectsOfType<GraphicRaycaster>()) {
        auto* c = r->gameObject().getComponent<Canvas>();
        if (c && c->isActiveAndEnabled() && c->isRoot()) casters.push_back(r);
    }
    // Highest sortOrder first; of equal ones, the one made later draws on top.
    std::reverse(casters.begin(), casters.end());
    // The sort must be stable, or the reversal above is lost among equals: A(0), B(5), C(0)
    // reverses to C, B, A and sorts to B, C, A.
    std::stable_sort(casters.begin(), casters.end(), [](GraphicRaycaster* a, GraphicRaycaster* b) {
        return a->gameObject().getComponent<Canvas>()->sortOrder >
               b->gameObject().getComponent<Canvas>()->sortOrder;
    });
    // A disabled raycaster returns no hits, so the search simply falls through to the next canvas.
    for (auto* r : casters) {
        auto hits = r->raycast(screenPoint);
        if (!hits.empty()) return hits.front();
    }
    return nullptr;
}

bool GraphicRaycaster::isPointerOverUI(Vec2 screenPoint) {
    return topmostAt(screenPoint) != nullptr;
}

bool GraphicRaycaster::isPointerOverUI() {
    return isPointerOverUI(input::current().pointerPosition());
}

void GraphicRaycaster::update() {
    runPointerDispatch(world());
}

}  // namespace engine::ui
