// Helpers for the automation console: pressing a button by object, finding an interface object on
// the screen, and reading a view's state.
#pragma once

#include <optional>
#include <string>

#include "engine/core/Math.h"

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
// The centre of an interface object on the screen, in pixels from the bottom left; nothing for an
// object that is not under a canvas.
std::optional<Vec2> screenCentre(const GameObject& object);
// Where a finger presses the button on the object: the object's centre. Nothing, with `error`
// set, when no finger could press it there: it has no button, cannot be pressed now, lies off the
// screen, or something else is on top (the error names it).
std::optional<Vec2> fingerPoint(GameObject& object, std::string& error);
// Whether the AnimatedView on the object is visible; nothing when it has none.
std::optional<bool> viewVisible(const GameObject& object);

}  // namespace engine::ui
