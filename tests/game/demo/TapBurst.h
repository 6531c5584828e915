// Plays a particle burst where the player taps the scene (not the interface).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"

namespace game {

class TapBurst : public engine::Component {
    TUMBRELIX_COMPONENT(TapBurst)
  public:
    engine::Template burst;
    float missDepth = 15.f;  // how far in front of the camera a tap that hits nothing bursts

    void update() override;
};

}  // namespace game
