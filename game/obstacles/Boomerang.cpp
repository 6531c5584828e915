#include "game/obstacles/Boomerang.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "game/cannon/LaunchDirection.h"

namespace game {

using engine::physics::RigidBody;

TUMBRELIX_DESCRIBE(Boomerang) {}

void Boomerang::onTriggerEnter(engine::physics::Collider& other) {
    engine::GameObject& o = other.gameObject();
    if (o.name().find("Boomerang") == std::string::npos) return;
    auto* body = o.getComponent<RigidBody>();
    if (!body) return;
    // Back along the shot: the ball's own forward rolls with it and may point anywhere by now.
    auto* launch = o.getComponent<LaunchDirection>();
    engine::Vec3 forward = launch ? launch->direction : o.transform().forward();
    body->addForce(-forward * 20.f * 1000.f);
}

}  // namespace game
