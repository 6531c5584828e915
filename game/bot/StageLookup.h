// Where the bot finds the stage, the cannon and the body an obstacle moves with.
#pragma once

#include <optional>

#include "engine/core/Handle.h"

namespace engine {
class GameObject;
class World;
}  // namespace engine
namespace engine::ui {
class AnimatedView;
class Button;
}  // namespace engine::ui
namespace engine::physics {
class RigidBody;
}

namespace game {
class ButtonCanvas;
class CannonController;
}  // namespace game

namespace game::bot {

// The stage controller on the object tagged "ButtonCanvas", or nothing.
ButtonCanvas* stageOf(engine::World& w);
// What the bot reads of the stage, as it is at the moment of asking: the stage's own names.
struct StageView {
    engine::ObjectRef object;  // the stage controller's
    engine::Ref<engine::ui::AnimatedView> menuPanel, winPanel, losePanel;
    engine::Ref<engine::ui::Button> retryButton;
    engine::ObjectRef currentPrefab;  // the template instance of the sub-level in play
    int currentLevel = 0, currentsubLevel = 0;
};
// The stage on the object tagged "ButtonCanvas", or nothing.
std::optional<StageView> stageView(engine::World& w);
// The player's cannon: the one the stage knows, else the one on the object tagged "Player".
CannonController* cannonOf(engine::World& w);
// The object's own body, or that of the object it is part of.
engine::physics::RigidBody* bodyOf(engine::GameObject& o);

}  // namespace game::bot
