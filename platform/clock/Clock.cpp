/*
 * Turns the wall clock's reading, already moved by the offset, into UTC, local time or a zone
 * offset, leaving the zone's rules to localzone.
 */
#include "platform/clock/Clock.h"

#include "platform/clock/LocalZone.h"

namespace platform {

Clock& Clock::device() {
    static Clock clock;
    return clock;
}

DateTime Clock::toUtc(WallTime t) {
    // Floor rounds toward the past, before 1970 as well, where a plain cast would round up.
    auto ticks = std::chrono::floor<Ticks>(t.time_since_epoch());
    return DateTime(DateTime::kUnixEpochTicks + ticks.count(), DateTimeKind::Utc);
}

DateTime Clock::toLocal(const DateTime& utc) {
    return DateTime(localzone::utcToLocalTicks(utc.ticks()), DateTimeKind::Local);
}

DateTime Clock::localNow() const {
    return toLocal(utcNow());
}

std::chrono::seconds Clock::zoneOffsetNow() const {
    return std::chrono::seconds(
        localzone::offsetAt(std::chrono::floor<std::chrono::seconds>(wallNow().time_since_epoch()).count()));
}

bool Clock::setOffset(std::chrono::seconds offset) {
    if (offset > kMaxOffset || offset < -kMaxOffset) return false;
    offset_ = offset;
    return true;
}

}  // namespace platform
