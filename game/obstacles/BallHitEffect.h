// On a cannon ball: the impact effect on its first obstacle, a hit sound on every obstacle or
// barrel it meets, and the barrels it bursts.
#pragma once

#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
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

}  // namespace game
