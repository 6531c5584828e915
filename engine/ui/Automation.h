// Helpers for the automation console: pressing a button by object and reading a view's state.
#pragma once

#include <optional>
#include <string>

namespace engine {
class GameObject;
class World;
}  // namespace engine

namespace engine::ui {

// A name or a path of names; unlike World::find, inactive objects are found too (a hidden view).
GameObject* findAnyObject(World& world, const std::string& nameOrPath);
// Presses the Button on the object. False with `error` set when it has none or it cannot be
// pressed now (not interactable, inactive, or in a view that is hidden or still animating).
bool clickButton(GameObject& object, std::string& error);
// Whether the AnimatedView on the object is visible; nothing when it has none.
std::optional<bool> viewVisible(const GameObject& object);

}  // namespace engine::ui
