/*
 * Gathers the tagged obstacles once at start and, on contact, pushes them away from a single
 * centre before destroying the bomb. Obstacles created after start are not in the list and get no
 * push. Effects appear at the bomb and at each remaining obstacle, so 12 obstacles give 13.
 */
#include "game/obstacles/BoomHitEffect.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/RigidBody.h"

namespace game {

using engine::physics::RigidBody;

TUMBRELIX_DESCRIBE(BoomHitEffect) {
    t.field("effect", &BoomHitEffect::effect);
    t.field("hit", &BoomHitEffect::hit);
    t.field("hitSound", &BoomHitEffect::hitSound);
}

namespace {
const engine::Quat kNoTurn(1.f, 0.f, 0.f, 0.f);
}

void BoomHitEffect::start() {
    obstacles.clear();
    for (auto* o : world().findAllWithTag("Obstacles")) obstacles.emplace_back(o);
    engine::log::debug("{}Lenght", obstacles.size());
}

void BoomHitEffect::onCollisionEnter(const engine::Collision& c) {
    if (effect) world().instantiate(effect, transform().position(), kNoTurn);
    // The blast is centred on what was hit, its body first, and falls back to the bomb's own
    // position.
    engine::Vec3 centre =
        c.body ? c.body->transform().position()
               : (c.gameObject ? c.gameObject->transform().position() : transform().position());
    for (auto& o : obstacles) {
        // The reference is empty once its obstacle has been destroyed.
        if (!o) continue;
        if (auto* body = o->getComponent<RigidBody>()) body->addExplosionForce(50.f, centre, 30.f, 15.f);
        if (effect) world().instantiate(effect, o->transform().position(), kNoTurn);
    }
    world().destroy(gameObject());
}

}  // namespace game
