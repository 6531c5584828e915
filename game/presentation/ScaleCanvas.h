// Chooses once, as the interface canvas is made, whether it scales with the screen's width or its
// height: a phone at least twice as tall as wide follows the width (the layout's sides stay on
// screen), every other shape follows the height (nothing runs off the top or the bottom).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

namespace game {

class ScaleCanvas : public engine::Component {
    TUMBRELIX_COMPONENT(ScaleCanvas)
  public:
    // The scaler's matching factor for a screen in pixels: 0 follows the width, 1 the height.
    static float matchFor(engine::Vec2 screen);

    void awake() override;
};

}  // namespace game
