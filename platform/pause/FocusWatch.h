// Tells the pause manager when the window goes to the background and comes back, so that nothing
// is heard from a game the player has left. Put one on an object that stays active in every view.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

namespace platform {

class FocusWatch : public engine::Component {
    TUMBRELIX_COMPONENT(FocusWatch)
  public:
    void onApplicationFocus(bool focused) override;
};

}  // namespace platform
