#include "game/obstacles/BallHitEffect.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "game/abilities/AbilityHolder.h"
#include "game/cannon/CannonController.h"
#include "game/obstacles/Barrel.h"
#include "game/shared/StageState.h"

namespace game {

using engine::physics::RigidBody;

TUMBRELIX_DESCRIBE(BallHitEffect) {
    t.field("effect", &BallHitEffect::effect);
    t.field("hitSound", &BallHitEffect::hitSound);
}

namespace {
const engine::Quat kIdentity(1.f, 0.f, 0.f, 0.f);
}

void BallHitEffect::start() {
    aS = gameObject().getComponent<engine::audio::AudioSource>();
}

void BallHitEffect::playHitSound() {
    if (hitSound.empty() || !aS) return;
    aS->clip = hitSound[size_t(engine::random::range(0, int(hitSound.size())))];
    aS->play();
}

void BallHitEffect::onCollisionEnter(const engine::Collision& c) {
    if (!c.gameObject) return;
    engine::GameObject& other = *c.gameObject;
    // The tag as the contact began: glass untags itself when it hears of the same contact first.
    if (c.tag == "Obstacles") {
        // An obstacle carrying an ability hands it to the cannon.
        if (StageState::player)
            AbilityHolder::onBallHit(c.body ? *c.body : other, StageState::player->currentAbility);
        if (!hit) {
            hit = true;
            if (effect) world().instantiate(effect, transform().position(), kIdentity);
        }
        playHitSound();
    } else if (c.tag == "barrel") {
        hit = true;
        engine::GameObject* barrel = c.body ? c.body : &other;
        if (!barrel->children().empty()) {
            engine::GameObject* inside = barrel->children().front();
            inside->transform().setParent(nullptr, true);
            inside->setActive(true);
        } else {
            engine::log::warn("BallHitEffect: the barrel '{}' has nothing inside", barrel->name());
        }
        if (auto* body = barrel->getComponent<RigidBody>())
            body->addExplosionForce(50.f, barrel->transform().position(), 30.f, 15.f);
        playHitSound();
        // A barrel made to burst goes to pieces and pushes what stands near it.
        if (auto* burst = barrel->getComponent<Barrel>()) burst->Burst();
    }
}

}  // namespace game
