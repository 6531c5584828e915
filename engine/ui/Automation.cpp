/*
 * Finds interface objects by name or path and works their buttons, either pressing them in code or
 * working out the screen point a tap must hit. clickButton and fingerPoint share pressableButton,
 * so both refuse a button for the same reasons. Only fingerPoint goes on to check the screen
 * bounds and what the raycaster finds on top. `error` is written on failure alone, so after a
 * success it still holds whatever the caller left there.
 */
#include "engine/ui/Automation.h"

#include <fmt/format.h>

#include <functional>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/AnimatedView.h"
#include "engine/ui/Button.h"
#include "engine/ui/Raycaster.h"

namespace engine::ui {

GameObject* findAnyObject(World& world, const std::string& nameOrPath) {
    if (GameObject* o = world.find(nameOrPath)) return o;
    bool isPath = nameOrPath.find('/') != std::string::npos;
    std::function<GameObject*(GameObject*)> search = [&](GameObject* o) -> GameObject* {
        // An object waiting to be destroyed is skipped with everything below it.
        if (o->destroyPending()) return nullptr;
        // A name containing a slash is compared with the whole path(), so the tail of a path finds
        // nothing here.
        if (isPath ? o->path() == nameOrPath : o->name() == nameOrPath) return o;
        for (auto* c : o->children())
            if (GameObject* f = search(c)) return f;
        return nullptr;
    };
    for (auto* r : world.roots())
        if (GameObject* f = search(r)) return f;
    return nullptr;
}

namespace {

// The button on the object when it can be pressed now; else null, with `error` saying why.
Button* pressableButton(GameObject& object, std::string& error) {
    auto* b = object.getComponent<Button>();
    if (!b) {
        error = fmt::format("'{}' has no button to click", object.path());
        return nullptr;
    }
    if (!b->isInteractable()) {
        // isInteractable fails for three reasons only; with the first two ruled out, a CanvasGroup
        // on the object or above it is refusing.
        error = "button '" + object.path() + "' cannot be pressed now (" +
                (!b->interactable           ? "not interactable"
                 : !b->isActiveAndEnabled() ? "inactive"
                                            : "its view is hidden or still animating") +
                ")";
        return nullptr;
    }
    return b;
}

}  // namespace

bool clickButton(GameObject& object, std::string& error) {
    Button* b = pressableButton(object, error);
    if (!b) return false;
    // The press may run a handler that removes the button, so neither it nor the object is touched
    // afterwards.
    b->press();
    return true;
}

std::optional<Vec2> screenCentre(const GameObject& object) {
    UiNode node;
    if (!nodeOf(object, Canvas::screenSize(), node)) return std::nullopt;
    return node.toScreen.apply((node.rectMin + node.rectMax) * 0.5f);
}

std::optional<Vec2> fingerPoint(GameObject& object, std::string& error) {
    Button* b = pressableButton(object, error);
    if (!b) return std::nullopt;
    auto at = screenCentre(object);
    if (!at) {
        error = fmt::format("button '{}' is not under a canvas", object.path());
        return std::nullopt;
    }
    const Vec2 screen = Canvas::screenSize();
    const std::string where = fmt::format("({:.1f}, {:.1f})", at->x, at->y);
    // The far edges are exclusive: on a screen 800 wide, x = 799.5 is on it and x = 800 is off.
    if (at->x < 0.f || at->y < 0.f || at->x >= screen.x || at->y >= screen.y) {
        error = fmt::format("button '{}' is off the screen, at {}", object.path(), where);
        return std::nullopt;
    }
    // buttonAt climbs from the topmost graphic, so a label inside the button counts as the button
    // itself.
    if (buttonAt(*at) == b) return at;
    Graphic* top = GraphicRaycaster::topmostAt(*at);
    bool beneath = false;
    // A hit on one of the button's ancestors means the touch went through the button to what holds
    // it; any other graphic is reported as covering it.
    for (const GameObject* o = object.parent(); top && o && !beneath; o = o->parent())
        beneath = o == &top->gameObject();
    if (!top)
        error = fmt::format("button '{}' takes no touch at {}: nothing there is a touch target",
                            object.path(), where);
    else if (beneath)
        error = fmt::format("button '{}' takes no touch at {}: a tap there lands on '{}' beneath it",
                            object.path(), where, top->gameObject().path());
    else
        error = fmt::format("button '{}' is covered at {} by '{}'", object.path(), where,
                            top->gameObject().path());
    return std::nullopt;
}

std::optional<bool> viewVisible(const GameObject& object) {
    auto* v = object.getComponent<AnimatedView>();
    if (!v) return std::nullopt;
    return v->isVisible();
}

}  // namespace engine::ui
