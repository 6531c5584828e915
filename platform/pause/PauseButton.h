// The pause manager's own button: placed on an interface button, its "TogglePause" (bound to the
// button's press) switches the process-wide pause status.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

namespace platform {

class PauseButton : public engine::Component {
    TUMBRELIX_COMPONENT(PauseButton)
  public:
    void TogglePause();
};

}  // namespace platform
