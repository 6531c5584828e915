#include "game/obstacles/Flying_Obj_Move.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/RigidBody.h"

namespace game {

TUMBRELIX_DESCRIBE(Flying_Obj_Move) {
    t.field("objthrown", &Flying_Obj_Move::objthrown);
}

void Flying_Obj_Move::update() {
    if (!engine::input::current().buttonDown("Fire1") || !objthrown.tree) return;
    engine::GameObject& thrown =
        world().instantiate(objthrown, transform().position(), transform().rotation());
    // One step's push, in newtons: how far it flies depends on the copy's mass.
    if (auto* body = thrown.getComponent<engine::physics::RigidBody>())
        body->addForce(engine::Vec3(250.f, 550.f, 0.f), engine::physics::ForceMode::Force);
}

}  // namespace game
