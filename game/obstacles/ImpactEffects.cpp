/*
 * Turns contacts into effects, sounds and pushes. The ball's component chooses by the contact's
 * tag: obstacles give an impact effect and a sound, barrels release their content and are pushed.
 * The bomb's component lists the tagged obstacles at start, pushes those still there when it
 * touches something, and then destroys its object. The trigger volume pushes a matching body back
 * against its launch direction.
 */
#include "game/obstacles/ImpactEffects.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "game/obstacles/LaunchDirection.h"

namespace game {

using engine::physics::RigidBody;

TUMBRELIX_DESCRIBE(BallHitEffect) {
    t.field("effect", &BallHitEffect::effect);
    t.field("hitSound", &BallHitEffect::hitSound);
}

TUMBRELIX_DESCRIBE(BoomHitEffect) {
    t.field("effect", &BoomHitEffect::effect);
    t.field("hit", &BoomHitEffect::hit);
    t.field("hitSound", &BoomHitEffect::hitSound);
}

TUMBRELIX_DESCRIBE(Boomerang) {}

namespace {
const engine::Quat kIdentity(1.f, 0.f, 0.f, 0.f);
}

void BallHitEffect::start() { aS = gameObject().getComponent<engine::audio::AudioSource>(); }

void BallHitEffect::playHitSound() {
    // Without this check an empty list would still be indexed below.
    if (hitSound.empty() || !aS) return;
    // The index relies on range leaving out its upper bound: three clips need a draw of 0, 1 or 2.
    aS->clip = hitSound[size_t(engine::random::range(0, int(hitSound.size())))];
    aS->play();
}

void BallHitEffect::onCollisionEnter(const engine::Collision& c) {
    if (!c.gameObject) return;
    engine::GameObject& other = *c.gameObject;
    // The tag as the contact began: glass untags itself when it hears of the same contact first.
    if (c.tag == "Obstacles") {
        // The effect appears for the first obstacle only. A barrel hit sets the same flag, so a
        // ball that has burst a barrel spawns no effect on a later obstacle, though it still plays
        // the sound.
        if (!hit) {
            hit = true;
            if (effect) world().instantiate(effect, transform().position(), kIdentity);
        }
        playHitSound();
    } else if (c.tag == "barrel") {
        hit = true;
        // The tagged object may be just a part of the barrel, so the body's object is preferred
        // for the children and the push.
        engine::GameObject* barrel = c.body ? c.body : &other;
        if (!barrel->children().empty()) {
            // Only the first child is released. Detaching it takes it out of the barrel's
            // children, so another hit would release the next one, or log the warning when none is
            // left.
            engine::GameObject* inside = barrel->children().front();
            inside->transform().setParent(nullptr, true);
            inside->setActive(true);
        } else {
            engine::log::warn("BallHitEffect: the barrel '{}' has nothing inside", barrel->name());
        }
        if (auto* body = barrel->getComponent<RigidBody>())
            body->addExplosionForce(50.f, barrel->transform().position(), 30.f, 15.f);
        playHitSound();
    }
}

void BoomHitEffect::start() {
    obstacles.clear();
    for (auto* o : world().findAllWithTag("Obstacles")) obstacles.emplace_back(o);
    engine::log::debug("{}Lenght", obstacles.size());
}

void BoomHitEffect::onCollisionEnter(const engine::Collision& c) {
    if (effect) world().instantiate(effect, transform().position(), kIdentity);
    // The blast centre is the touched body, failing that the touched object, failing that the bomb
    // itself.
    engine::Vec3 centre = c.body ? c.body->transform().position()
                                 : (c.gameObject ? c.gameObject->transform().position() : transform().position());
    for (auto& o : obstacles) {
        // An obstacle removed since start gets neither push nor effect.
        if (!o) continue;
        if (auto* body = o->getComponent<RigidBody>()) body->addExplosionForce(50.f, centre, 30.f, 15.f);
        if (effect) world().instantiate(effect, o->transform().position(), kIdentity);
    }
    world().destroy(gameObject());
}

void Boomerang::onTriggerEnter(engine::physics::Collider& other) {
    engine::GameObject& o = other.gameObject();
    // Matches anywhere in the name, so "Boomerang(Clone)" passes too.
    if (o.name().find("Boomerang") == std::string::npos) return;
    auto* body = o.getComponent<RigidBody>();
    if (!body) return;
    // Back along the shot: the ball's own forward rolls with it and may point anywhere by now.
    auto* launch = o.getComponent<LaunchDirection>();
    engine::Vec3 forward = launch ? launch->direction : o.transform().forward();
    // A forward of (0, 0, 1) gives a force of (0, 0, -20000).
    body->addForce(-forward * 20.f * 1000.f);
}

}  // namespace game
