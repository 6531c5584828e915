// The clocks of a recorded or replayed run. The game sees them move with the run's own time (the
// frames' steps), from where they stood when the run started; what the run cannot know from its
// frames goes on the tape: the first reading, a clock set forward or back (the offset moved), and
// in a window the real clocks drifting away from the frames' time by more than a second (a stall,
// the machine asleep). A replay reads the same readings back at the same frames, so the daily
// reward's timer and the tamper check see exactly what they saw.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/clock/Clock.h"

namespace engine::app {
class App;
class RunTape;
}  // namespace engine::app

namespace platform {

class ClockTape {
  public:
    // How far a window's real clocks may drift from the frames' time before the tape takes them up.
    static constexpr std::chrono::milliseconds kDrift{1000};

    ClockTape(engine::app::App& app, engine::app::RunTape& tape, Clock& clock);
    ~ClockTape();
    ClockTape(const ClockTape&) = delete;
    ClockTape& operator=(const ClockTape&) = delete;

    // What the clocks read now, given what they say live.
    Clock::Reading read(const Clock::Reading& live);

  private:
    struct Base {
        int64_t runUs = 0;   // the run's time at the reading
        int64_t wallUs = 0;  // the wall clock then, since the epoch, moved by the offset
        int64_t monoUs = 0;
    };
    int64_t runUs() const;
    Clock::Reading at(int64_t runUs) const;
    static std::string encode(const Base& b);
    static bool decode(const std::string& bytes, Base& b);

    engine::app::App& app_;
    engine::app::RunTape& tape_;
    Clock& clock_;
    bool based_ = false;
    Base base_;
    long checkedFrame_ = -1;
    std::chrono::seconds offset_{0};
};

// Puts the device's clock on the tape of any run that records or replays, and takes it off after.
void registerClockTape();

}  // namespace platform
