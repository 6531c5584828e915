// The rate-this-game prompt: counts the game's custom events (one per play), shows its own panel
// when its conditions allow (at least `eventsBeforePrompt` events and `daysBeforePrompt` days since
// the first launch; never again once the player has rated or said never), and can be forced.
// Its state lives in settings of its own in the plain store.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"

namespace platform {

class RatePrompt : public engine::Component {
    TUMBRELIX_COMPONENT(RatePrompt)
  public:
    // Its keys in the plain store: the custom events counted, the first launch (seconds since the
    // epoch, as text) and whether the player has rated (1).
    static constexpr const char* kEventsKey = "RatePromptEvents";
    static constexpr const char* kFirstLaunchKey = "RatePromptFirstLaunch";
    static constexpr const char* kFinishedKey = "RatePromptFinished";

    engine::ObjectRef panel;  // a view with Show and Hide
    int eventsBeforePrompt = 3;
    float daysBeforePrompt = 1.f;

    static RatePrompt* instance();
    // Puts back the instance of a world set aside (a run played back beside the session had its own).
    static void setInstance(RatePrompt* prompt) { instance_ = prompt; }
    // Seconds since the epoch; tests replace it.
    static std::function<int64_t()> clock;

    void awake() override;
    void onDestroy() override;

    void incrementCustomEventCount();
    int customEventCount() const;
    // Shows the panel if the conditions allow; returns whether it showed.
    bool showIfConditionsMet();
    void forceShow();
    bool conditionsMet() const;
    bool finished() const;  // rated or declined for good
    bool showing() const { return showing_; }

    // The panel's buttons.
    void rate();
    void later();
    void never();

  private:
    bool show();
    void hide();
    bool showing_ = false;
    static RatePrompt* instance_;
};

}  // namespace platform
