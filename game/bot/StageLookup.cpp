/*
 * Finds the stage, the cannon and rigid bodies by tag or component for the rest of the bot, and
 * answers with nothing or null when they are absent.
 */
#include "game/bot/StageLookup.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/RigidBody.h"
#include "game/cannon/CannonController.h"
#include "game/shared/StageState.h"
#include "game/stage/ButtonCanvas.h"

namespace game::bot {

using engine::GameObject;
using engine::World;
namespace physics = engine::physics;

ButtonCanvas* stageOf(World& w) {
    GameObject* o = w.findWithTag("ButtonCanvas");
    return o ? o->getComponent<ButtonCanvas>() : nullptr;
}

std::optional<StageView> stageView(World& w) {
    ButtonCanvas* bc = stageOf(w);
    if (!bc) return std::nullopt;
    // Filled by position, so the order must match StageView's fields; swapping the two numbers at
    // the end would still compile.
    return StageView{&bc->gameObject(), bc->menuPanel,     bc->winPanel,     bc->losePanel,
                     bc->retryButton,   bc->currentPrefab, bc->currentLevel, bc->currentsubLevel};
}

CannonController* cannonOf(World& w) {
    // The tag search serves when StageState holds no cannon.
    if (CannonController* c = StageState::player.get()) return c;
    GameObject* o = w.findWithTag("Player");
    return o ? o->getComponent<CannonController>() : nullptr;
}

physics::RigidBody* bodyOf(GameObject& o) {
    // The object's own body comes first; the parent search covers a block that is one piece of a
    // larger body.
    if (auto* b = o.getComponent<physics::RigidBody>()) return b;
    return o.getComponentInParent<physics::RigidBody>();
}

}  // namespace game::bot
