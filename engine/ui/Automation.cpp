#include "engine/ui/Automation.h"

#include <fmt/format.h>

#include <functional>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/AnimatedView.h"
#include "engine/ui/Button.h"

namespace engine::ui {

GameObject* findAnyObject(World& world, const std::string& nameOrPath) {
    if (GameObject* o = world.find(nameOrPath)) return o;
    bool isPath = nameOrPath.find('/') != std::string::npos;
    std::function<GameObject*(GameObject*)> search = [&](GameObject* o) -> GameObject* {
        if (o->destroyPending()) return nullptr;
        if (isPath ? o->path() == nameOrPath : o->name() == nameOrPath) return o;
        for (auto* c : o->children())
            if (GameObject* f = search(c)) return f;
        return nullptr;
    };
    for (auto* r : world.roots())
        if (GameObject* f = search(r)) return f;
    return nullptr;
}

bool clickButton(GameObject& object, std::string& error) {
    auto* b = object.getComponent<Button>();
    if (!b) {
        error = fmt::format("'{}' has no button to click", object.path());
        return false;
    }
    if (!b->isInteractable()) {
        error = "button '" + object.path() + "' cannot be pressed now (" +
                (!b->interactable           ? "not interactable"
                 : !b->isActiveAndEnabled() ? "inactive"
                                            : "its view is hidden or still animating") +
                ")";
        return false;
    }
    b->press();
    return true;
}

std::optional<bool> viewVisible(const GameObject& object) {
    auto* v = object.getComponent<AnimatedView>();
    if (!v) return std::nullopt;
    return v->isVisible();
}

}  // namespace engine::ui
