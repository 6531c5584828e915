// Turns its object about its own up axis and counts whole turns.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

namespace game {

class Spinner : public engine::Component {
    TUMBRELIX_COMPONENT(Spinner)
  public:
    float speed = 90.f;  // degrees per second of game time
    float angle = 0.f;   // total degrees turned
    int turns = 0;

    void update() override;
    void reverse() { speed = -speed; }
};

}  // namespace game
