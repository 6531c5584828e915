// Removes its object `lifeLine` seconds after it starts.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

namespace game {

class DestroySelf : public engine::Component {
    TUMBRELIX_COMPONENT(DestroySelf)
  public:
    float lifeLine = 1.f;
    void start() override;
};

}  // namespace game
