/*
 * Reads the boot-time clock where the platform defines it, and falls back to steady_clock where it
 * does not or when the call fails.
 */
#include "platform/clock/MonotonicClock.h"

#include <ctime>

namespace platform {

MonotonicClock::time_point MonotonicClock::now() noexcept {
    timespec ts{};
#ifdef CLOCK_BOOTTIME
    if (clock_gettime(CLOCK_BOOTTIME, &ts) == 0)
        return time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
#endif
    return time_point(
        std::chrono::duration_cast<duration>(std::chrono::steady_clock::now().time_since_epoch()));
}

}  // namespace platform
