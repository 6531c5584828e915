// A panel that shows and hides with a fade (its CanvasGroup's alpha) and a scale from 0.8 to 1.
// It runs on real time, so menus work while the game is paused. The view counts as visible from
// the start of show() until hide() is called; once hidden it is deactivated, and once shown it is
// fully opaque, at scale 1 and interactable. Switching the object on by code (setActive) shows it
// as well, so a panel activated and then sent "Show" by message appears either way.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

namespace engine::ui {

class CanvasGroup;

class AnimatedView : public Component {
    TUMBRELIX_COMPONENT(AnimatedView)
  public:
    enum class State { Hidden, Showing, Shown, Hiding };

    bool startVisible = true;
    float duration = 0.25f;  // seconds of real time

    void show();
    void hide();
    // Jumps to the end state without animating.
    void showNow();
    void hideNow();
    bool isVisible() const { return state_ == State::Showing || state_ == State::Shown; }
    bool isAnimating() const { return state_ == State::Showing || state_ == State::Hiding; }
    State state() const { return state_; }
    float progress() const { return progress_; }  // 0 hidden .. 1 shown

    void awake() override;
    void start() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;

  private:
    CanvasGroup& group();
    void apply();
    void applyStart();
    State state_ = State::Hidden;
    float progress_ = 0.f;
    bool settled_ = false;     // the start state is applied or a show/hide has been asked for
    bool activating_ = false;  // show() is switching the object on
    bool awoken_ = false;
};

}  // namespace engine::ui
