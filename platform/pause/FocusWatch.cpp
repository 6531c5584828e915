/*
 * Passes the engine's window focus callback straight on to the process-wide pause state.
 */
#include "platform/pause/FocusWatch.h"

#include "platform/pause/PauseManager.h"

namespace platform {

TUMBRELIX_DESCRIBE(FocusWatch) {}

void FocusWatch::onApplicationFocus(bool focused) {
    PauseManager::setFocused(focused);
}

}  // namespace platform
