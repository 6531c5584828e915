#include "engine/ui/AnimatedView.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {

TUMBRELIX_DESCRIBE(AnimatedView) {
    t.field("startVisible", &AnimatedView::startVisible);
    t.field("duration", &AnimatedView::duration);
    t.method("Show", &AnimatedView::show);
    t.method("Hide", &AnimatedView::hide);
}

namespace {
constexpr float kHiddenScale = 0.8f;

float easeOut(float p) {
    float q = 1.f - std::clamp(p, 0.f, 1.f);
    return 1.f - q * q * q;
}
}  // namespace

CanvasGroup& AnimatedView::group() {
    if (auto* g = gameObject().getComponent<CanvasGroup>()) return *g;
    return gameObject().addComponent<CanvasGroup>();
}

void AnimatedView::apply() {
    float e = easeOut(progress_);
    Vec3 s = transform().localScale();
    float k = kHiddenScale + (1.f - kHiddenScale) * e;
    transform().setLocalScale({k, k, s.z});
    // Only an existing group: this also runs while the object is being torn down.
    if (auto* g = gameObject().getComponent<CanvasGroup>()) {
        g->alpha = e;
        g->interactable = state_ == State::Shown;
        g->blocksRaycasts = state_ == State::Shown || state_ == State::Showing;
    }
}

void AnimatedView::applyStart() {
    group();
    if (startVisible) {
        state_ = State::Shown;
        progress_ = 1.f;
        apply();
    } else {
        state_ = State::Hidden;
        progress_ = 0.f;
        apply();
        gameObject().setActive(false);
    }
}

void AnimatedView::awake() {
    awoken_ = true;
    if (settled_) return;
    // A view that starts hidden and is first switched on by code (setActive) is being asked to
    // appear; hiding it again here would leave it switched off and deaf to a following "Show".
    if (!startVisible && world().switchedOnByHand() == &gameObject()) {
        show();
        return;
    }
    applyStart();
}

void AnimatedView::start() {
    // A view made in code gets its fields after awake has run; the start state follows them.
    if (!settled_ && startVisible != (state_ != State::Hidden)) applyStart();
    settled_ = true;
}

void AnimatedView::onEnable() {
    // Switched on by something other than show(): it appears at once.
    if (state_ == State::Hidden && !activating_ && awoken_) {
        state_ = State::Shown;
        progress_ = 1.f;
        apply();
    }
}

void AnimatedView::onDisable() {
    // Switched off mid-animation: lands where it was going.
    if (state_ == State::Hiding) {
        state_ = State::Hidden;
        progress_ = 0.f;
        apply();
    } else if (state_ == State::Showing) {
        state_ = State::Shown;
        progress_ = 1.f;
        apply();
    }
}

void AnimatedView::show() {
    settled_ = true;
    group();
    if (state_ == State::Hidden) progress_ = 0.f;
    if (state_ != State::Shown) state_ = State::Showing;
    apply();
    if (!gameObject().activeSelf()) {
        activating_ = true;
        gameObject().setActive(true);
        activating_ = false;
    }
    if (state_ == State::Showing && (duration <= 0.f || !gameObject().activeInHierarchy())) showNow();
}

void AnimatedView::hide() {
    settled_ = true;
    if (state_ == State::Hidden || state_ == State::Hiding) return;
    group();
    state_ = State::Hiding;
    apply();
    if (duration <= 0.f || !gameObject().activeInHierarchy()) hideNow();
}

void AnimatedView::showNow() {
    settled_ = true;
    group();
    state_ = State::Shown;
    progress_ = 1.f;
    apply();
    if (!gameObject().activeSelf()) {
        activating_ = true;
        gameObject().setActive(true);
        activating_ = false;
    }
}

void AnimatedView::hideNow() {
    settled_ = true;
    state_ = State::Hidden;
    progress_ = 0.f;
    apply();
    gameObject().setActive(false);
}

void AnimatedView::update() {
    if (!isAnimating()) return;
    float dt = world().time().unscaledDeltaTime;
    float step = duration > 0.f ? dt / duration : 1.f;
    if (state_ == State::Showing) {
        progress_ = std::min(1.f, progress_ + step);
        if (progress_ >= 1.f) state_ = State::Shown;
        apply();
    } else {
        progress_ = std::max(0.f, progress_ - step);
        if (progress_ > 0.f) {
            apply();
        } else {
            hideNow();
        }
    }
}

}  // namespace engine::ui
