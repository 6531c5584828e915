// The device's clocks as the game reads them: the wall clock (UTC instant, and the local time of
// the device's zone, read afresh at every call) and a monotonic clock. QA may move the wall clock by
// an offset (--clock-offset, the console's `clock +N`) to try out timers; the monotonic clock
// never moves with it, which is what lets the clock-tamper check see such moves.
//
//   auto& clock = platform::Clock::device();
//   platform::DateTime due = clock.utcNow() + std::chrono::minutes(120);  // a wait of real time
//   std::string shown = platform::Clock::toLocal(due).toString();          // as the device shows it
//
// A wait is measured between instants (UTC): local time jumps when the zone's clocks change.
#pragma once

#include <chrono>
#include <functional>

#include "platform/clock/DateTime.h"
#include "platform/clock/MonotonicClock.h"

namespace platform {

class Clock {
  public:
    using WallTime = std::chrono::system_clock::time_point;
    using MonotonicTime = MonotonicClock::time_point;
    // Where the readings come from; tests put in clocks they move by hand.
    struct Sources {
        std::function<WallTime()> wall = [] { return std::chrono::system_clock::now(); };
        std::function<MonotonicTime()> monotonic = [] { return MonotonicClock::now(); };
    };
    // How far QA may move the wall clock either way: a century.
    static constexpr std::chrono::seconds kMaxOffset{100LL * 365 * 86'400};

    Clock() = default;
    explicit Clock(Sources sources) : sources_(std::move(sources)) {}

    // The process's clock, the one the game and the platform's services read.
    static Clock& device();

    // Both clocks at one moment.
    struct Reading {
        WallTime wall;  // moved by the offset
        MonotonicTime monotonic;
    };
    // A recorded or replayed run reads the clocks through its recording (ClockTape): given what the
    // clocks say, the reader says what the game sees.
    using Reader = std::function<Reading(const Reading& live)>;

    // The wall clock, moved by the offset.
    WallTime wallNow() const { return read().wall; }
    MonotonicTime monotonicNow() const { return read().monotonic; }
    // The wall clock as a date-time: in UTC, and in the device's zone as it is at this moment.
    DateTime utcNow() const { return toUtc(wallNow()); }
    DateTime localNow() const;
    // How far the device's zone is ahead of UTC now.
    std::chrono::seconds zoneOffsetNow() const;

    std::chrono::seconds offset() const { return offset_; }
    // False, changing nothing, beyond kMaxOffset either way.
    bool setOffset(std::chrono::seconds offset);
    bool moveBy(std::chrono::seconds delta) { return setOffset(offset_ + delta); }

    void setSources(Sources sources) { sources_ = std::move(sources); }
    void setReader(Reader reader) { reader_ = std::move(reader); }

    static DateTime toUtc(WallTime t);
    // The local reading of a UTC date-time, in the device's zone as it is at that instant.
    static DateTime toLocal(const DateTime& utc);

  private:
    Reading read() const {
        Reading live{sources_.wall() + offset_, sources_.monotonic()};
        return reader_ ? reader_(live) : live;
    }

    Sources sources_;
    Reader reader_;
    std::chrono::seconds offset_{0};
};

}  // namespace platform
