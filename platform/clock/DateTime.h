// A calendar date-time as a count of 100-nanosecond ticks since 0001-01-01 00:00:00, with the kind
// of reading it is (local, UTC or unspecified). Comparison and subtraction go by the ticks alone, as
// two readings of a wall clock would: a local reading of 10:00 is earlier than one of 11:00.
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <ratio>
#include <string>

namespace platform {

// A span of date-time ticks.
using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;

enum class DateTimeKind : uint8_t {
    Unspecified = 0,
    Utc = 1,
    Local = 2,
    Reserved = 3,  // the fourth pattern of the kind bits; read back as it was stored
};

struct CalendarFields {
    int year = 1, month = 1, day = 1;  // month 1-12, day 1-31
    int hour = 0, minute = 0, second = 0;
    int64_t subSecondTicks = 0;  // 0 to 9'999'999
};

class DateTime {
  public:
    static constexpr int64_t kTicksPerSecond = 10'000'000;
    static constexpr int64_t kTicksPerDay = 86'400 * kTicksPerSecond;
    static constexpr int64_t kMaxTicks = 3'155'378'975'999'999'999;      // 9999-12-31 23:59:59.9999999
    static constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;  // 1970-01-01 00:00:00

    constexpr DateTime() = default;
    constexpr DateTime(int64_t ticks, DateTimeKind kind) : ticks_(ticks), kind_(kind) {}
    // Nothing when a field is out of range (a 31 February, an hour of 24, a year 0 or 10000).
    static std::optional<DateTime> fromCalendar(const CalendarFields& f, DateTimeKind kind);

    int64_t ticks() const { return ticks_; }
    DateTimeKind kind() const { return kind_; }
    bool inRange() const { return ticks_ >= 0 && ticks_ <= kMaxTicks; }
    CalendarFields calendar() const;
    // "YYYY-MM-DD hh:mm:ss", seconds truncated.
    std::string toString() const;

    DateTime operator+(Ticks d) const { return {ticks_ + d.count(), kind_}; }
    DateTime operator-(Ticks d) const { return {ticks_ - d.count(), kind_}; }
    Ticks operator-(const DateTime& o) const { return Ticks(ticks_ - o.ticks_); }
    bool operator==(const DateTime& o) const { return ticks_ == o.ticks_; }
    std::strong_ordering operator<=>(const DateTime& o) const { return ticks_ <=> o.ticks_; }

  private:
    int64_t ticks_ = 0;
    DateTimeKind kind_ = DateTimeKind::Unspecified;
};

}  // namespace platform
