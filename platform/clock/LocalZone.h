// The device's time zone, as the C library knows it: the TZ environment variable when it is set,
// else the system's zone. A change of TZ is taken up at the next call, as a restart would.
#pragma once

#include <chrono>
#include <cstdint>

namespace platform::localzone {

// How far local time is ahead of UTC at a UTC instant (seconds since the Unix epoch).
std::chrono::seconds offsetAt(int64_t utcSeconds);

// Local reading of a UTC reading (date-time ticks), with the offset at that instant.
int64_t utcToLocalTicks(int64_t utcTicks);
// UTC reading of a local reading: the local time minus the offset in force at the instant it
// names. A reading that names two instants (clocks going back) or none (clocks going forward) is
// taken in standard time, the smaller of the two offsets.
int64_t localToUtcTicks(int64_t localTicks);

}  // namespace platform::localzone
