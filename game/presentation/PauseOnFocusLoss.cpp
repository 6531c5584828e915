#include "game/presentation/PauseOnFocusLoss.h"

#include "game/cannon/CannonController.h"
#include "game/shared/StageControls.h"
#include "game/shared/StageState.h"
#include "platform/pause/PauseManager.h"

namespace game {

TUMBRELIX_DESCRIBE(PauseOnFocusLoss) {
    t.field("buttonCan", &PauseOnFocusLoss::buttonCan);
}

void PauseOnFocusLoss::awake() {
    checkNamesAStage(buttonCan.get(), "PauseOnFocusLoss", "buttonCan");
}

void PauseOnFocusLoss::onApplicationFocus(bool focused) {
    StageControls* stage = controlsOf(buttonCan.get());
    if (focused || !stage) return;
    // Only in play, with the heads-up display up: that is where the pause panel lives and the way
    // back is. The menus have nothing to freeze, and the loss view waits for the player anyway.
    const bool inPlay = StageState::initialized && StageState::player && StageState::player->start_;
    const bool hudUp = stage->hudShown();
    const bool lost = stage->lossShown();
    if (inPlay && hudUp && !lost) platform::PauseManager::setPaused(true);
}

}  // namespace game
