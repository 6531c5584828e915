/*
 * Converts between calendar fields and a single tick count, going through a day number in which
 * 0001-01-01 is day 0. Building from fields checks each range first and then adds up days, seconds
 * and ticks; reading the fields back splits the count the other way. The kind is only carried
 * along and does not change the ticks.
 */
#include "platform/clock/DateTime.h"

#include <fmt/format.h>

namespace platform {

namespace {

// Days from 0001-01-01 to a date of the proleptic Gregorian calendar, and back (the usual
// era-of-400-years arithmetic, shifted so that years start on 1 March).
int64_t daysFromCivil(int64_t y, int m, int d) {
    // January and February count as the end of the year before, which makes a leap day the last
    // day of its year.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // For 1 January m + 9 is 10 and (153 * 10 + 2) / 5 is 306, the days from 1 March to that date.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 306;  // 0000-03-01 is day 0 of the era count; 0001-01-01 is day 306
}

void civilFromDays(int64_t z, int64_t& y, int& m, int& d) {
    z += 306;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // The corrections keep a leap day in its own year: for day 1460, (1460 - 1) / 365 is 3, where
    // a plain division would give 4.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = yoe + era * 400;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y += m <= 2;
}

int daysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kDays[m - 1];
}

}  // namespace

std::optional<DateTime> DateTime::fromCalendar(const CalendarFields& f, DateTimeKind kind) {
    // The month is tested before the day, because daysInMonth uses it as an array index.
    if (f.year < 1 || f.year > 9999 || f.month < 1 || f.month > 12 || f.day < 1 ||
        f.day > daysInMonth(f.year, f.month) || f.hour < 0 || f.hour > 23 || f.minute < 0 || f.minute > 59 ||
        f.second < 0 || f.second > 59 || f.subSecondTicks < 0 || f.subSecondTicks >= kTicksPerSecond)
        return std::nullopt;
    int64_t days = daysFromCivil(f.year, f.month, f.day);
    int64_t seconds = days * 86'400 + f.hour * 3600 + f.minute * 60 + f.second;
    return DateTime(seconds * kTicksPerSecond + f.subSecondTicks, kind);
}

CalendarFields DateTime::calendar() const {
    int64_t days = ticks_ / kTicksPerDay;
    int64_t rest = ticks_ % kTicksPerDay;
    // Division rounds toward zero, so a negative count has to borrow a day: -1 tick becomes day -1
    // with 863999999999 ticks, the last second of 0000-12-31.
    if (rest < 0) {
        rest += kTicksPerDay;
        --days;
    }
    CalendarFields f;
    int64_t y = 0;
    civilFromDays(days, y, f.month, f.day);
    f.year = int(y);
    int64_t s = rest / kTicksPerSecond;
    f.subSecondTicks = rest % kTicksPerSecond;
    f.hour = int(s / 3600);
    f.minute = int(s / 60 % 60);
    f.second = int(s % 60);
    return f;
}

std::string DateTime::toString() const {
    CalendarFields f = calendar();
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", f.year, f.month, f.day, f.hour, f.minute,
                       f.second);
}

}  // namespace platform
