#include "game/abilities/AbilityBlast.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/RigidBody.h"

namespace game {

TUMBRELIX_DESCRIBE(AbilityBlast) {
    t.field("force", &AbilityBlast::force).atLeast(0);
    t.field("radius", &AbilityBlast::radius).above(0);
    t.field("upwards", &AbilityBlast::upwards);
    t.field("effect", &AbilityBlast::effect);
    t.method("Explode", &AbilityBlast::explode);
}

void AbilityBlast::onCollisionEnter(const engine::Collision& c) {
    // Projectiles of one shot start side by side and may touch on the way out.
    if (c.tag == "Ball") return;
    explode();
}

void AbilityBlast::explode() {
    if (exploded_) return;
    exploded_ = true;
    const engine::Vec3 centre = transform().position();
    for (engine::GameObject* o : world().findAllWithTag("Obstacles")) {
        if (o->destroyPending()) continue;
        auto* body = o->getComponent<engine::physics::RigidBody>();
        if (!body) continue;
        // The force falls to nothing at the radius; the distance check only spares the wake-ups.
        if (glm::length(body->worldCenterOfMass() - centre) >= radius) continue;
        body->wakeUp();
        body->addExplosionForce(force, centre, radius, upwards, engine::physics::ForceMode::Impulse);
    }
    if (effect) world().instantiate(effect, centre, engine::Quat(1.f, 0.f, 0.f, 0.f));
    world().destroy(gameObject());
}

}  // namespace game
