/*
 * Forwards a press, bound by the method name registered here, to the shared pause status.
 */
#include "platform/pause/PauseButton.h"

#include "platform/pause/PauseManager.h"

namespace platform {

TUMBRELIX_DESCRIBE(PauseButton) {
    t.method("TogglePause", &PauseButton::TogglePause);
}

void PauseButton::TogglePause() {
    PauseManager::togglePause();
}

}  // namespace platform
