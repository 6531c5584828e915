// The clock-tamper check: has the wall clock moved differently from real time since the check was
// armed? A player who sets the clock forward to skip a wait, or back after a timer started, moves
// the wall clock and not the monotonic clock. Drift within the tolerance (a clock corrected over
// the network) is not tampering.
//
// The drift is judged as it has built up since arming, not since the last run: otherwise many
// moves each under the tolerance (forty of +4 s) would add up to a large one that nobody sees.
//
// The device's check is armed when the application starts and runs whenever the window regains
// focus (ClockTamperWatch); code that guards a timer runs it too, on demand, and subscribes:
//
//   auto& check = platform::ClockTamperCheck::device();
//   check.addListener([this](const platform::ClockTamper&) { restartTimer(); }, this);
//   ...
//   check.check();  // when the reward panel opens
//
// A run that finds tampering re-arms it, so each move is reported once; a run that finds none
// leaves the reference where it was.
#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include "engine/core/Handle.h"
#include "platform/clock/Clock.h"

namespace engine {
class Component;
}

namespace platform {

struct ClockTamper {
    // How much further the wall clock moved than real time: positive when set forward.
    std::chrono::milliseconds drift{0};
};

class ClockTamperCheck {
  public:
    using Listener = std::function<void(const ClockTamper&)>;
    static constexpr std::chrono::milliseconds kDefaultTolerance{5000};

    explicit ClockTamperCheck(const Clock& clock, std::chrono::milliseconds tolerance = kDefaultTolerance)
        : clock_(clock), tolerance_(tolerance) {}

    // The check on Clock::device().
    static ClockTamperCheck& device();

    // Remembers both clocks as they read now.
    void arm();
    bool armed() const { return armed_; }
    // Compares both clocks' moves since arming; on tampering tells every listener and re-arms.
    // Returns whether it found tampering (never on a check that was not armed, which it arms).
    bool check();

    // Returns an id for removeListener. With an owner the listener goes when that component is
    // destroyed, so a component need not remember to unsubscribe.
    int addListener(Listener listener, const engine::Component* owner = nullptr);
    void removeListener(int id);
    size_t listenerCount() const { return listeners_.size(); }

  private:
    struct Entry {
        int id;
        Listener listener;
        engine::Handle owner;
        bool owned;
    };
    const Clock& clock_;
    std::chrono::milliseconds tolerance_;
    bool armed_ = false;
    Clock::WallTime wallAtArm_{};
    Clock::MonotonicTime monotonicAtArm_{};
    std::vector<Entry> listeners_;
    int nextId_ = 1;
};

}  // namespace platform
