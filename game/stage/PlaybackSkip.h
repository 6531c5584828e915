// The SKIP button over a kept run played back: it ends the playback and brings the level-won card
// back. It takes no part in the played-back run's input (its graphic is no raycast target, so the
// run's own taps see what they saw); a finger on it is seen among the live input the playback
// holds back, and the console's `click` presses it by name.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

namespace game {

class PlaybackSkip : public engine::Component {
    TUMBRELIX_COMPONENT(PlaybackSkip)
  public:
    void Click();
    // Whether a finger at the screen point (pixels from the bottom left) is on the button.
    bool covers(engine::Vec2 screenPoint) const;
};

}  // namespace game
