// What hits do: the ball's impact effect and hit sounds and the barrels it bursts; the bomb's
// blast; the boomerang volume that throws back what enters it.
#pragma once

#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/Components.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"

namespace game {

class BallHitEffect : public engine::Component {
    TUMBRELIX_COMPONENT(BallHitEffect)
public:
    engine::Template effect;
    std::vector<engine::audio::ClipRef> hitSound;

    void start() override;
    void onCollisionEnter(const engine::Collision& c) override;
    bool hasHit() const { return hit; }

private:
    void playHitSound();
    bool hit = false;
    engine::Ref<engine::audio::AudioSource> aS;
};

class BoomHitEffect : public engine::Component {
    TUMBRELIX_COMPONENT(BoomHitEffect)
public:
    engine::Template effect;
    std::vector<engine::ObjectRef> obstacles;  // every obstacle when the bomb appeared
    bool hit = false;
    std::vector<engine::audio::ClipRef> hitSound;

    void start() override;
    void onCollisionEnter(const engine::Collision& c) override;
};

class Boomerang : public engine::Component {
    TUMBRELIX_COMPONENT(Boomerang)
public:
    void onTriggerEnter(engine::physics::Collider& other) override;
};

}  // namespace game
