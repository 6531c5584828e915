// The portable 64-bit form of a date-time, the stored form of a moment such as the next reward:
//
//   bits 0-61   for a local time, the instant in UTC (the local reading minus the zone's offset at
//               that instant) as 100-ns ticks since 0001-01-01 00:00:00; a negative count (a local
//               time in the first hours of year 1, east of Greenwich) is stored plus 2^62. For the
//               other kinds, the ticks as they are.
//   bits 62-63  the kind: 10 (bit 63 set, bit 62 clear) marks a local time; 00 unspecified,
//               01 UTC, 11 reserved.
//
// Reading a local time converts the UTC ticks back with the device's zone as it is at that
// instant, so the moment stays the same absolute instant when the zone has changed in between.
// Any other kind comes back as its raw ticks with its kind.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/clock/DateTime.h"

namespace platform {

int64_t toBinary(const DateTime& t);
// Nothing, with `error` saying why, for ticks outside years 1 to 9999.
std::optional<DateTime> fromBinary(int64_t value, std::string& error);

// The stored form of a local time, made from the instant it names (a UTC date-time) rather than
// from a local reading: the hour that clocks going back repeat names two instants, and this keeps
// the one that was meant.
int64_t toLocalBinary(const DateTime& utc);
// The instant (a UTC date-time) a stored value names: a local time by its UTC ticks, a UTC one as
// it is, any other kind as a reading of the device's local time. Nothing, with `error` saying why,
// when fromBinary would give nothing.
std::optional<DateTime> instantFromBinary(int64_t value, std::string& error);

}  // namespace platform
