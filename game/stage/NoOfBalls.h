// The ball allowance of a level or boss template; it sits on the template's root.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

namespace game {

class NoOfBalls : public engine::Component {
    TUMBRELIX_COMPONENT(NoOfBalls)
  public:
    static constexpr int kMinBalls = 1;
    static constexpr int kMaxBalls = 1000;
    int noOfBalls = 5;
};

}  // namespace game
