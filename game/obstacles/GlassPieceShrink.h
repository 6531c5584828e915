// A glass piece: shrinks all the time and is gone after `lifeline` seconds.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

namespace game {

class GlassPieceShrink : public engine::Component {
    TUMBRELIX_COMPONENT(GlassPieceShrink)
  public:
    float shrinkDuration = 2.f;  // a rate, as the removal zone's
    float lifeline = 3.f;

    void start() override;
    void update() override;
};

}  // namespace game
