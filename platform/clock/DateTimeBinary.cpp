/*
 * Packs a date-time into 64 bits and reads it back, with the kind in the top two bits and the
 * ticks below. Local times pass through UTC in both directions, using the device's zone, while
 * other kinds keep their ticks unchanged. Reading rejects what falls outside the calendar, and
 * instantFromBinary relies on that check before it works out the instant.
 */
#include "platform/clock/DateTimeBinary.h"

#include <fmt/format.h>

#include "platform/clock/LocalZone.h"

namespace platform {

namespace {
constexpr uint64_t kTicksMask = (uint64_t(1) << 62) - 1;
constexpr int64_t kTicksCeiling = int64_t(1) << 62;
constexpr uint64_t kLocalMark = uint64_t(1) << 63;

// No zone is a day ahead of UTC: a count within a day of the ceiling is a negative one.
int64_t storedUtcTicks(int64_t value) {
    int64_t ticks = int64_t(uint64_t(value) & kTicksMask);
    // One hour before year 1 is -36000000000 ticks and is stored as 2^62 minus 36000000000; that
    // lies within a day of the ceiling, so the subtraction restores it.
    return ticks > kTicksCeiling - DateTime::kTicksPerDay ? ticks - kTicksCeiling : ticks;
}
}  // namespace

int64_t toBinary(const DateTime& t) {
    if (t.kind() != DateTimeKind::Local)
        return int64_t((uint64_t(t.kind()) << 62) | (uint64_t(t.ticks()) & kTicksMask));
    return toLocalBinary(DateTime(localzone::localToUtcTicks(t.ticks()), DateTimeKind::Utc));
}

int64_t toLocalBinary(const DateTime& utc) {
    int64_t ticks = utc.ticks();
    if (ticks < 0) ticks += kTicksCeiling;
    return int64_t(kLocalMark | (uint64_t(ticks) & kTicksMask));
}

std::optional<DateTime> fromBinary(int64_t value, std::string& error) {
    const auto bits = uint64_t(value);
    // The shift is done on the unsigned value; on a signed one the set top bit would be copied
    // down and a local time would not give 2.
    const auto kind = DateTimeKind(bits >> 62);
    int64_t ticks = int64_t(bits & kTicksMask);
    if (kind != DateTimeKind::Local) {
        if (ticks > DateTime::kMaxTicks) {
            // A negative number (such as -1) has both kind bits set: it is no date at all, not a
            // far future one.
            error = value < 0 ? fmt::format(
                                    "the value {} is not a date-time (a negative number, both kind bits set)",
                                    value)
                              : fmt::format("the date-time value {} is past the year 9999", value);
            return std::nullopt;
        }
        return DateTime(ticks, kind);
    }
    ticks = storedUtcTicks(value);
    DateTime local(localzone::utcToLocalTicks(ticks), DateTimeKind::Local);
    // Negative UTC ticks are accepted if the local reading is in range: 00:30 on the first day of
    // year 1 at +01:00 is half an hour before year 1 in UTC.
    if (ticks > DateTime::kMaxTicks || !local.inRange()) {
        error = fmt::format("the local date-time value {} is outside the years 1 to 9999", value);
        return std::nullopt;
    }
    return local;
}

std::optional<DateTime> instantFromBinary(int64_t value, std::string& error) {
    auto t = fromBinary(value, error);
    if (!t) return std::nullopt;
    switch (t->kind()) {
        case DateTimeKind::Local:
            // The stored ticks are used, not the local reading converted back, since a reading in
            // a repeated hour would always return as the instant with the smaller offset.
            return DateTime(storedUtcTicks(value), DateTimeKind::Utc);
        case DateTimeKind::Utc:
            return t;
        // Unspecified and reserved kinds both end up here.
        default:
            return DateTime(localzone::localToUtcTicks(t->ticks()), DateTimeKind::Utc);
    }
}

}  // namespace platform
