// The moment a sub-level is cleared: its banner pops up over the empty platform, with its sound
// (an audio source on the banner that plays when the banner is switched on), and goes again
// before the next layout is built. Sits on the heads-up display and watches the stage controller's
// sub-level number, so it needs nothing from the win check itself. The level's last sub-level has
// the level-won view instead.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"

namespace game {

class StageControls;

class SubLevelCue : public engine::Component {
    TUMBRELIX_COMPONENT(SubLevelCue)
  public:
    engine::ObjectRef banner;  // switched on for `showFor` seconds
    float showFor = 1.2f;      // seconds of game time; less than the stage's wait for the next layout
    float popDuration = 0.18f;

    void onEnable() override;
    void update() override;
    // Shows the banner now (also for a test or a script).
    void Show();

  private:
    StageControls* stage() const;
    int lastSubLevel_ = 0;
    float shownFor_ = -1.f;  // negative while the banner is down
};

}  // namespace game
