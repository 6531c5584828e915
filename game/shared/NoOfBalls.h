// The ball allowance of a level or boss template, and the balls used at most for three and for
// two stars (0: shares of the allowance); it sits on the template's root.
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
    int threeStarBalls = 0;
    int twoStarBalls = 0;
};

}  // namespace game
