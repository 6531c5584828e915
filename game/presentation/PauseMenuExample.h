// The pause panel's component: shows the panel exactly while the game is paused and offers its
// three actions: resume, back to the main menu, and the current sub-level from the start.
//
// It sits on an object that stays active while a sub-level is in play (the heads-up display), not
// on the panel itself: the panel is switched off while hidden and would hear no pause event.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"

namespace game {

class PauseMenuExample : public engine::Component {
    TUMBRELIX_COMPONENT(PauseMenuExample)
  public:
    engine::ObjectRef panel;      // an animated view
    engine::ObjectRef buttonCan;  // the stage controller's object

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override { onDisable(); }

    void OnPause(bool paused);
    void ResumeGame();
    void MainMenu();
    void RestartLevel();

  private:
    void showPanel(bool shown);
    int subscription_ = 0;
};

}  // namespace game
