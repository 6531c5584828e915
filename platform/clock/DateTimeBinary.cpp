#include "platform/clock/DateTimeBinary.h"

#include <fmt/format.h>

#include "platform/clock/LocalZone.h"

namespace platform {

namespace {
constexpr uint64_t kTicksMask = (uint64_t(1) << 62) - 1;
constexpr int64_t kTicksCeiling = int64_t(1) << 62;
constexpr uint64_t kLocalMark = uint64_t(1) << 63;
}  // namespace

int64_t toBinary(const DateTime& t) {
    if (t.kind() != DateTimeKind::Local)
        return int64_t((uint64_t(t.kind()) << 62) | (uint64_t(t.ticks()) & kTicksMask));
    int64_t utc = localzone::localToUtcTicks(t.ticks());
    if (utc < 0) utc += kTicksCeiling;
    return int64_t(kLocalMark | (uint64_t(utc) & kTicksMask));
}

std::optional<DateTime> fromBinary(int64_t value, std::string& error) {
    const auto bits = uint64_t(value);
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
    // No zone is a day ahead of UTC: a count within a day of the ceiling is a negative one.
    if (ticks > kTicksCeiling - DateTime::kTicksPerDay) ticks -= kTicksCeiling;
    DateTime local(localzone::utcToLocalTicks(ticks), DateTimeKind::Local);
    if (ticks > DateTime::kMaxTicks || !local.inRange()) {
        error = fmt::format("the local date-time value {} is outside the years 1 to 9999", value);
        return std::nullopt;
    }
    return local;
}

}  // namespace platform
