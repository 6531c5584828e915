// Pauses the game when the window goes to the background while a sub-level is in play, as a
// phone game does; it stays paused until the player resumes from the pause panel.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"

namespace game {

class PauseOnFocusLoss : public engine::Component {
    TUMBRELIX_COMPONENT(PauseOnFocusLoss)
  public:
    engine::ObjectRef buttonCan;  // the stage controller's object

    void awake() override;
    void onApplicationFocus(bool focused) override;
};

}  // namespace game
