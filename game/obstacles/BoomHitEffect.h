// On the bomb: when it touches anything it blasts every obstacle there was when it appeared,
// with an effect on each, and removes itself.
#pragma once

#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"

namespace game {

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

}  // namespace game
