// The ball allowance of a level or boss template; it sits on the template's root.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

namespace game {

class NoOfBalls : public engine::Component {
    TUMBRELIX_COMPONENT(NoOfBalls)
public:
    int noOfBalls = 5;
};

}  // namespace game
