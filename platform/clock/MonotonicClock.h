// A clock that only ever moves forward at the pace of real time, whatever the player does to the
// wall clock. It keeps counting while the device sleeps (the boot-time clock), so a phone left in a
// pocket does not look as if its wall clock had been set forward.
#pragma once

#include <chrono>

namespace platform {

struct MonotonicClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<MonotonicClock>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept;
};

}  // namespace platform
