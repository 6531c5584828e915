// A click for every button pressed below this object: the buttons tell their ancestors of each
// press, and this answers with a one-shot on the object's audio source, in the sound effects'
// mixer group, so it follows the sound setting like every other effect.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

namespace game {

class ButtonClickSound : public engine::Component {
    TUMBRELIX_COMPONENT(ButtonClickSound)
  public:
    std::string clip = "click";
    float volume = 0.6f;

    void OnButtonPressed();
};

}  // namespace game
