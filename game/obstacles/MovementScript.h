// A general mover: spins its object about one of its own axes at a speed drawn when it starts, and
// may slide it back and forth along one of its own axes for ever.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

namespace game {

class MovementScript : public engine::Component {
    TUMBRELIX_COMPONENT(MovementScript)
  public:
    bool rotateX = false, rotateY = false, rotateZ = false;  // Z wins, then X, then Y
    bool X = false, Y = false, Z = false;                    // X wins, then Y, then Z
    engine::Vec2 rotVal{0.f};                                // spin speed bounds, degrees per second
    float moveXVal = 0.f, moveYVal = 0.f, moveZVal = 0.f;    // slide lengths along the own axes
    float moveTime = 0.f;                                    // seconds per leg of the slide
    float rot = 0.f;                                         // the spin speed drawn at start

    void start() override;
    void update() override;
};

}  // namespace game
