// A short-lived interface label that rises from where it appears, pops in, fades out and removes
// its object: the "+1" over a scored block. It runs on game time, so a paused game holds it.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

namespace game {

class RisingLabel : public engine::Component {
    TUMBRELIX_COMPONENT(RisingLabel)
  public:
    float rise = 260.f;  // canvas units a second
    float life = 0.9f;   // seconds until the object is removed
    float popDuration = 0.15f;

    void update() override;
    float age() const { return age_; }

  private:
    float age_ = 0.f;
};

}  // namespace game
