#include "game/presentation/PauseOnFocusLoss.h"

#include "game/cannon/CannonController.h"
#include "game/shared/StageState.h"
#include "game/stage/ButtonCanvas.h"
#include "platform/pause/PauseManager.h"

namespace game {

TUMBRELIX_DESCRIBE(PauseOnFocusLoss) {
    t.field("buttonCan", &PauseOnFocusLoss::buttonCan);
}

void PauseOnFocusLoss::onApplicationFocus(bool focused) {
    if (focused || !buttonCan) return;
    // Only in play, with the heads-up display up: that is where the pause panel lives and the way
    // back is. The menus have nothing to freeze, and the loss view waits for the player anyway.
    const ButtonCanvas& bc = *buttonCan;
    const bool inPlay = StageState::initialized && StageState::player && StageState::player->start_;
    const bool hudUp = bc.hudPanel && bc.hudPanel->isVisible();
    const bool lost = bc.losePanel && bc.losePanel->isVisible();
    if (inPlay && hudUp && !lost) platform::PauseManager::setPaused(true);
}

}  // namespace game
