// Where the bot finds the stage, the cannon and the body an obstacle moves with.
#pragma once

namespace engine {
class GameObject;
class World;
}  // namespace engine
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
// The instance of the template the stage built for the sub-level in play, or nothing.
engine::GameObject* templateInPlay(engine::World& w);
// The player's cannon: the one the stage knows, else the one on the object tagged "Player".
CannonController* cannonOf(engine::World& w);
// The object's own body, or that of the object it is part of.
engine::physics::RigidBody* bodyOf(engine::GameObject& o);

}  // namespace game::bot
