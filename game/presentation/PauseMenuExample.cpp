/*
 * Ties the pause panel to the process-wide pause status. The buttons act on the stage found
 * through buttonCan and then clear the status; while enabled, the component hears each change
 * through its subscription and OnPause shows or hides the panel to match.
 */
#include "game/presentation/PauseMenuExample.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/AnimatedView.h"
#include "game/shared/StageControls.h"
#include "game/shared/StageState.h"
#include "platform/pause/PauseManager.h"

namespace game {

TUMBRELIX_DESCRIBE(PauseMenuExample) {
    t.field("panel", &PauseMenuExample::panel);
    t.field("buttonCan", &PauseMenuExample::buttonCan);
    t.method("ResumeGame", &PauseMenuExample::ResumeGame);
    t.method("MainMenu", &PauseMenuExample::MainMenu);
    t.method("RestartLevel", &PauseMenuExample::RestartLevel);
}

void PauseMenuExample::awake() {
    checkNamesAStage(buttonCan.get(), "PauseMenuExample", "buttonCan");
    if (!panel) {
        engine::log::error("PauseMenuPanel object not found.");
        return;
    }
    showPanel(false);
}

void PauseMenuExample::onEnable() {
    // The callback holds `this`, so it must not outlive the component; 0 means not subscribed.
    if (subscription_ == 0)
        subscription_ = platform::PauseManager::subscribe([this](bool paused) { OnPause(paused); });
}

void PauseMenuExample::onDisable() {
    platform::PauseManager::unsubscribe(subscription_);
    // onDestroy runs this too. Zeroing the id lets a later onEnable subscribe afresh.
    subscription_ = 0;
}

void PauseMenuExample::showPanel(bool shown) {
    if (!panel) return;
    if (auto* view = panel->getComponent<engine::ui::AnimatedView>()) {
        if (shown)
            view->show();
        else
            view->hide();
    } else {
        // A panel without an animated view is switched as a whole object.
        panel->setActive(shown);
    }
}

void PauseMenuExample::OnPause(bool paused) {
    showPanel(paused);
}

void PauseMenuExample::ResumeGame() {
    platform::PauseManager::setPaused(false);
}

void PauseMenuExample::MainMenu() {
    // The next play starts the level again at sub-level 1.
    if (StageControls* stage = controlsOf(buttonCan.get()))
        stage->backToMenuFromLevelStart();
    else
        StageState::storeScore();
    // The status outlives the scene: the reloaded one must not come up frozen.
    platform::PauseManager::setPaused(false);
    // Hides the panel directly as well, without relying on the pause notice.
    showPanel(false);
}

void PauseMenuExample::RestartLevel() {
    if (StageControls* stage = controlsOf(buttonCan.get()))
        stage->restartSubLevel();
    else
        StageState::storeScore();
    // Resumes last, so the restart is asked for while the game is still paused.
    ResumeGame();
}

}  // namespace game
