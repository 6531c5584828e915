/*
 * Decides when to ask for a rating from three stored values: an event count, the time of the first
 * launch and a finished flag. The game raises the count and calls showIfConditionsMet; the panel's
 * buttons come back through Rate, Later or Never, which store the answer and hide the panel.
 * Whether the panel is up is kept in memory only, so it does not outlive the component.
 */
#include "platform/rating/RatePrompt.h"

#include <chrono>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/storage/Stores.h"
#include "platform/clock/Clock.h"

namespace platform {

namespace {
constexpr const char* kEvents = RatePrompt::kEventsKey;
constexpr const char* kFirstLaunch = RatePrompt::kFirstLaunchKey;
constexpr const char* kFinished = RatePrompt::kFinishedKey;

engine::storage::PlainStore& plain() {
    return engine::storage::stores().plain();
}
}  // namespace

RatePrompt* RatePrompt::instance_ = nullptr;
// The device's clock, which a recorded run reads through its recording.
std::function<int64_t()> RatePrompt::clock = [] {
    return int64_t(std::chrono::duration_cast<std::chrono::seconds>(
                       platform::Clock::device().wallNow().time_since_epoch())
                       .count());
};

TUMBRELIX_DESCRIBE(RatePrompt) {
    t.field("panel", &RatePrompt::panel);
    t.field("eventsBeforePrompt", &RatePrompt::eventsBeforePrompt);
    t.field("daysBeforePrompt", &RatePrompt::daysBeforePrompt);
    t.method("Rate", &RatePrompt::rate);
    t.method("Later", &RatePrompt::later);
    t.method("Never", &RatePrompt::never);
}

RatePrompt* RatePrompt::instance() {
    return instance_;
}

void RatePrompt::awake() {
    instance_ = this;
    // Written only when missing, so the waiting time runs from the first launch and not from the
    // latest one.
    if (!plain().hasKey(kFirstLaunch)) plain().setString(kFirstLaunch, std::to_string(clock()));
}

void RatePrompt::onDestroy() {
    // Another prompt may have taken the place in its own awake by now; its pointer must survive
    // this one's end.
    if (instance_ == this) instance_ = nullptr;
}

void RatePrompt::incrementCustomEventCount() {
    plain().setInt(kEvents, customEventCount() + 1);
}
int RatePrompt::customEventCount() const {
    return plain().getInt(kEvents, 0);
}
bool RatePrompt::finished() const {
    return plain().getInt(kFinished, 0) != 0;
}

bool RatePrompt::conditionsMet() const {
    if (finished()) return false;
    if (customEventCount() < eventsBeforePrompt) return false;
    int64_t first = 0;
    try {
        first = std::stoll(plain().getString(kFirstLaunch, "0"));
    } catch (const std::exception&) {
        first = 0;  // a damaged setting counts as long ago
    }
    // With daysBeforePrompt at 1, a first launch at second 1000 allows the prompt from second
    // 87400 on; 0.5 days would mean 43200 seconds of waiting.
    return double(clock() - first) >= double(daysBeforePrompt) * 86400.0;
}

bool RatePrompt::showIfConditionsMet() {
    if (showing_ || !conditionsMet()) return false;
    return show();
}

// Skips the conditions, the finished flag included; only a prompt already up stops it.
void RatePrompt::forceShow() {
    if (!showing_) show();
}

bool RatePrompt::show() {
    // Without a panel there is nothing to answer, and a prompt counted as up would block play.
    if (!panel) {
        engine::log::warn("rate prompt: no panel to show");
        return false;
    }
    // Set before the panel is told, so a showIfConditionsMet call made from its Show returns
    // false.
    showing_ = true;
    engine::log::info("rate prompt shown");
    panel->setActive(true);
    panel->sendMessage("Show");
    return true;
}

void RatePrompt::hide() {
    showing_ = false;
    if (panel) panel->sendMessage("Hide");
}

void RatePrompt::rate() {
    plain().setInt(kFinished, 1);
    engine::log::info("rate prompt: the player chose to rate the game");
    hide();
}

// The first launch time stays as it is, so with the default of 3 it takes three more events.
void RatePrompt::later() {
    // Ask again after as many plays again.
    plain().setInt(kEvents, 0);
    hide();
}

void RatePrompt::never() {
    plain().setInt(kFinished, 1);
    engine::log::info("rate prompt: the player declined for good");
    hide();
}

}  // namespace platform
