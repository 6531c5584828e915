#include "engine/ui/Button.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Raycaster.h"

namespace engine::ui {

TUMBRELIX_DESCRIBE(Button) {
    t.field("interactable", &Button::interactable);
    t.field("targetGraphic", &Button::targetGraphic);
    t.field("normalColour", &Button::normalColour);
    t.field("pressedColour", &Button::pressedColour);
    t.field("disabledColour", &Button::disabledColour);
    t.field("onClick", &Button::onClick);
    t.method("Click", &Button::click);
}

bool Button::isInteractable() const {
    if (!interactable || !isActiveAndEnabled()) return false;
    for (const GameObject* o = &gameObject(); o; o = o->parent())
        for (auto* g : o->getComponents<CanvasGroup>())
            if (g->enabled() && !g->interactable) return false;
    return true;
}

bool Button::press() {
    if (!isInteractable()) {
        log::warn("button '{}' cannot be pressed now ({}); ignored", gameObject().path(),
                  !interactable           ? "not interactable"
                  : !isActiveAndEnabled() ? "inactive"
                                          : "its view is not interactable");
        return false;
    }
    // Told before onClick, which may take the button away (a scene reload). Whatever answers for
    // every button (a click sound) listens on an ancestor; nobody need listen.
    gameObject().sendMessageUpwards(kPressedMessage);
    onClick.invoke();
    return true;
}

Graphic* Button::graphic() const {
    if (auto* g = targetGraphic.get()) return g;
    if (auto* img = gameObject().getComponent<Image>()) return img;
    return gameObject().getComponent<Graphic>();
}

void Button::lateUpdate() {
    // The look follows the button's own flag; a view that is still fading in keeps its colours.
    if (Graphic* g = graphic())
        g->tint = !interactable ? disabledColour : pressedLook_ ? pressedColour : normalColour;
}

void Button::onDisable() {
    pressedLook_ = false;
    if (Graphic* g = graphic()) g->tint = Vec4(1.f);
}

Button* buttonAt(Vec2 screenPoint) {
    Graphic* hit = GraphicRaycaster::topmostAt(screenPoint);
    if (!hit) return nullptr;
    for (const GameObject* o = &hit->gameObject(); o; o = o->parent()) {
        auto* b = o->getComponent<Button>();
        if (b && b->isActiveAndEnabled()) return b;
        if (auto* c = o->getComponent<Canvas>(); c && c->isRoot()) break;
    }
    return nullptr;
}

// Presses and releases of the primary pointer, once a frame whichever raycaster runs first. It
// lives in the world as a system, so a press never outlives its world; it is added one way, as
// every engine system is: PointerDispatch::of(world) finds it or adds it.
struct PointerDispatch : System {
    struct Key {
        explicit Key() = default;
    };
    explicit PointerDispatch(Key) {}

    static PointerDispatch& of(World& w) {
        auto* d = w.system<PointerDispatch>();
        return d ? *d : w.addSystem<PointerDispatch>(Key{});
    }

    uint64_t frame = UINT64_MAX;  // no frame handled yet, so the very first one counts too
    Ref<Button> pressed;

    void run(World& w) {
        uint64_t now = w.time().frameCount;
        if (now == frame) return;
        frame = now;

        const input::Input& in = input::current();
        Vec2 at = in.pointerPosition();
        if (in.pointerDown()) {
            Button* b = buttonAt(at);
            pressed = b && b->isInteractable() ? b : nullptr;
        }
        Button* b = pressed.get();
        if (!b) return;
        if (!in.pointerHeld() && !in.pointerUp()) {  // the press went away without a release
            b->pressedLook_ = false;
            pressed = {};
            return;
        }
        Button* over = buttonAt(at);
        b->pressedLook_ = in.pointerHeld() && over == b;
        if (in.pointerUp()) {
            b->pressedLook_ = false;
            pressed = {};
            if (over == b && b->isInteractable()) b->press();
        }
    }
};

void runPointerDispatch(World& world) {
    PointerDispatch::of(world).run(world);
}

}  // namespace engine::ui
