// The direction a cannon ball was launched in: its forward at the shot. A rolling ball's own forward
// turns with it, so whatever must throw a ball back reads this instead.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

namespace game {

class LaunchDirection : public engine::Component {
    TUMBRELIX_COMPONENT(LaunchDirection)
  public:
    engine::Vec3 direction{0.f, 0.f, -1.f};  // unit length, world space
};

}  // namespace game
