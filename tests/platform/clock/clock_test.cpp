// Dates, the device's zone, the stored 64-bit form of a local date-time, and the movable wall clock.
#include <gtest/gtest.h>

#include "platform/clock/Clock.h"
#include "platform/clock/DateTime.h"
#include "platform/clock/DateTimeBinary.h"
#include "platform/clock/LocalZone.h"
#include "tests/platform/clock/ZoneFixture.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {

constexpr int64_t kHour = 3600 * DateTime::kTicksPerSecond;
// The top two bits of a stored value hold the kind: 00 unspecified, 01 UTC, 10 local, 11 reserved.
// The ticks lie in the 62 bits below.
constexpr uint64_t kLocalMark = uint64_t(1) << 63;

// Builds ticks from the calendar reading alone, applying no zone. A bad date fails the test but
// still returns a default value, so the caller never reads an empty optional; the fatal ASSERT
// form cannot be used in a function that returns a value.
DateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int64_t sub = 0) {
    auto t = DateTime::fromCalendar({y, mo, d, h, mi, s, sub}, DateTimeKind::Local);
    EXPECT_TRUE(t) << y << "-" << mo << "-" << d;
    return t.value_or(DateTime());
}

DateTime decode(int64_t v) {
    std::string error;
    auto t = fromBinary(v, error);
    EXPECT_TRUE(t) << error;
    return t.value_or(DateTime());
}

// A clock whose wall and monotonic readings the test sets.
struct HandClock {
    Clock::WallTime wall{std::chrono::sys_days{std::chrono::year{2024} / 1 / 15} + 9h};
    Clock::MonotonicTime mono{1000s};
    // The sources read this object's fields through its address, so a change to wall or mono shows
    // at the next reading, and the struct must not be copied or moved once built.
    Clock clock{Clock::Sources{[this] { return wall; }, [this] { return mono; }}};
};

}  // namespace

TEST(DateTime, CalendarAndTicksAgree) {
    EXPECT_EQ(local(1, 1, 1).ticks(), 0);
    EXPECT_EQ(local(1970, 1, 1).ticks(), DateTime::kUnixEpochTicks);
    EXPECT_EQ(local(2020, 1, 1).ticks(), 637'134'336'000'000'000);
    EXPECT_EQ(local(9999, 12, 31, 23, 59, 59, 9'999'999).ticks(), DateTime::kMaxTicks);
    // Picked around leap rules: a leap day with a single spare tick, the day after February in
    // 1600 (a leap year, divisible by 400), the end of a plain year, and the last of February in
    // 2100, which is no leap year.
    for (DateTime t :
         {local(2024, 2, 29, 23, 59, 58, 1), local(1600, 3, 1), local(1, 12, 31, 12), local(2100, 2, 28)}) {
        auto back = DateTime::fromCalendar(t.calendar(), DateTimeKind::Local);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->ticks(), t.ticks()) << t.toString();
    }
    EXPECT_EQ(local(2024, 2, 29, 7, 5, 9).toString(), "2024-02-29 07:05:09");
    for (CalendarFields bad :
         {CalendarFields{2023, 2, 29}, CalendarFields{2024, 4, 31}, CalendarFields{0, 1, 1},
          CalendarFields{10000, 1, 1}, CalendarFields{2024, 1, 1, 24}, CalendarFields{2024, 13, 1}})
        EXPECT_FALSE(DateTime::fromCalendar(bad, DateTimeKind::Local)) << bad.year << "-" << bad.month;
}

TEST(DateTimeBinary, LocalTimesAreStoredAsUtcTicksWithTheLocalMark) {
    ScopedZone zone("UTC0");
    struct Case {
        const char* tz;
        DateTime t;
        int64_t utcTicks;
    };
    const int64_t jan2020 = 637'134'336'000'000'000;
    // Because local() applies no zone, its ticks can also serve as expected UTC ticks, here and in
    // the cases below.
    const int64_t jul2020 = local(2020, 7, 1).ticks();
    for (const Case& c : {
             // POSIX offsets count westward, so CET-1 is an hour ahead of UTC: midnight in Berlin
             // is 23:00 UTC the day before, hence minus one hour, and minus two in summer. January
             // is summer in Sydney, hence 11 hours; Kolkata's 5:30 is eleven half hours.
             Case{"UTC0", local(2020, 1, 1), jan2020},
             Case{kBerlin, local(2020, 1, 1), jan2020 - kHour},
             Case{kBerlin, local(2020, 7, 1), jul2020 - 2 * kHour},
             Case{kNewYork, local(2020, 1, 1), jan2020 + 5 * kHour},
             Case{kNewYork, local(2020, 7, 1), jul2020 + 4 * kHour},
             Case{kSydney, local(2020, 1, 1), jan2020 - 11 * kHour},
             Case{kKolkata, local(2020, 1, 1), jan2020 - 11 * kHour / 2},
             // Clocks going back repeat an hour; going forward skip one: both read in standard time.
             Case{kBerlin, local(2020, 10, 25, 2, 30), local(2020, 10, 25, 1, 30).ticks()},
             Case{kBerlin, local(2020, 3, 29, 2, 30), local(2020, 3, 29, 1, 30).ticks()},
             Case{kNewYork, local(2020, 11, 1, 1, 30), local(2020, 11, 1, 6, 30).ticks()},
         }) {
        zone.set(c.tz);
        int64_t v = toBinary(c.t);
        // 2 is binary 10: the local mark set and the bit under it clear.
        EXPECT_EQ(uint64_t(v) >> 62, 2u) << c.tz << " " << c.t.toString();
        EXPECT_EQ(int64_t(uint64_t(v) & ~kLocalMark), c.utcTicks) << c.tz << " " << c.t.toString();
    }
    // Negative UTC ticks (the first hour of year 1, east of Greenwich) are stored plus 2^62.
    zone.set(kBerlin);
    DateTime first = local(1, 1, 1, 0, 30);
    int64_t v = toBinary(first);
    // 00:30 in Berlin is half an hour before tick zero. Taking that from 2^62 leaves bit 62 clear,
    // so the kind still reads as local, and the result lies far above kMaxTicks, so it cannot be
    // mistaken for a real late date.
    EXPECT_EQ(uint64_t(v), kLocalMark | ((uint64_t(1) << 62) - uint64_t(kHour / 2)));
    EXPECT_EQ(decode(v).ticks(), first.ticks());
}

TEST(DateTimeBinary, RoundTripsInEveryZone) {
    ScopedZone zone("UTC0");
    for (const char* tz : {"UTC0", kBerlin, kNewYork, kSydney, kKolkata}) {
        zone.set(tz);
        // The readings avoid the repeated and skipped hours, which cannot all come back unchanged,
        // but two lie soon after Berlin's changes. Those near years 1 and 9999 keep enough
        // distance for any of these offsets to stay in range.
        for (DateTime t : {local(2020, 1, 1), local(2024, 7, 14, 23, 59, 59, 9'999'999), local(1, 1, 2, 5),
                           local(9999, 12, 30), local(2020, 10, 25, 4), local(2020, 3, 29, 3, 30)}) {
            DateTime back = decode(toBinary(t));
            EXPECT_EQ(back.ticks(), t.ticks()) << tz << " " << t.toString();
            EXPECT_EQ(back.kind(), DateTimeKind::Local);
        }
    }
}

TEST(DateTimeBinary, OtherKindsComeBackAsRawTicks) {
    // A zone away from UTC, so that an unwanted conversion of these kinds would show up as shifted
    // ticks.
    ScopedZone zone(kBerlin);
    const int64_t ticks = 637'134'336'000'000'000;
    struct Case {
        uint64_t bits;
        DateTimeKind kind;
    };
    for (const Case& c : {Case{0, DateTimeKind::Unspecified}, Case{uint64_t(1) << 62, DateTimeKind::Utc},
                          Case{uint64_t(3) << 62, DateTimeKind::Reserved}}) {
        DateTime t = decode(int64_t(c.bits | uint64_t(ticks)));
        EXPECT_EQ(t.ticks(), ticks);
        EXPECT_EQ(t.kind(), c.kind);
        EXPECT_EQ(uint64_t(toBinary(t)), c.bits | uint64_t(ticks));
    }
    std::string error;
    EXPECT_FALSE(fromBinary(int64_t((uint64_t(1) << 62) | uint64_t(DateTime::kMaxTicks + 1)), error));
    EXPECT_NE(error.find("9999"), std::string::npos) << error;
    // The ticks are valid as UTC, but Berlin is an hour ahead, so the local reading would fall in
    // year 10000.
    EXPECT_FALSE(fromBinary(int64_t(kLocalMark | uint64_t(DateTime::kMaxTicks)), error))
        << "past 9999 in Berlin";
    // -1, a stand-in for "none" that some other writer might store, is no date, not a far one.
    EXPECT_FALSE(fromBinary(-1, error));
    EXPECT_EQ(error, "the value -1 is not a date-time (a negative number, both kind bits set)");
}

// A moment kept as an instant survives the hour that clocks going back repeat, which a local
// reading cannot tell apart; the stored form is the one local times have always had.
TEST(DateTimeBinary, InstantsAreStoredInTheLocalFormAndReadBackExactly) {
    ScopedZone zone(kNewYork);
    // 05:30 UTC is 01:30 in daylight time (UTC-4); an hour later, 06:30 UTC is 01:30 again in
    // standard time (UTC-5).
    const int64_t firstPass = DateTime::fromCalendar({2027, 11, 7, 5, 30}, DateTimeKind::Utc)->ticks();
    const int64_t secondPass = firstPass + kHour;  // both read 01:30 in New York
    for (int64_t utc :
         {firstPass, secondPass, local(2027, 3, 14, 7, 30).ticks(), local(2024, 7, 1).ticks()}) {
        const DateTime instant(utc, DateTimeKind::Utc);
        const int64_t v = toLocalBinary(instant);
        // The instant's own UTC ticks go in with the mark. Passing through a local reading would
        // merge the two 01:30s into one.
        EXPECT_EQ(uint64_t(v), kLocalMark | uint64_t(utc));
        std::string error;
        auto back = instantFromBinary(v, error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(back->ticks(), utc);
        EXPECT_EQ(back->kind(), DateTimeKind::Utc);
        // The same stored value still serves readers of local times: decode() gives the reading,
        // instantFromBinary() the exact moment.
        EXPECT_EQ(decode(v).ticks(), Clock::toLocal(instant).ticks());
    }
    EXPECT_EQ(Clock::toLocal(DateTime(firstPass, DateTimeKind::Utc)).toString(), "2027-11-07 01:30:00");
    EXPECT_EQ(Clock::toLocal(DateTime(secondPass, DateTimeKind::Utc)).toString(), "2027-11-07 01:30:00");

    // A UTC value is its instant; one of no kind is a reading of local time (EST in January).
    const int64_t jan = local(2020, 1, 1).ticks();
    std::string error;
    EXPECT_EQ(instantFromBinary(int64_t((uint64_t(1) << 62) | uint64_t(jan)), error)->ticks(), jan);
    // Midnight read as EST is 05:00 UTC, hence five hours more.
    EXPECT_EQ(instantFromBinary(jan, error)->ticks(), jan + 5 * kHour);
    EXPECT_FALSE(instantFromBinary(int64_t(kLocalMark | uint64_t(DateTime::kMaxTicks + 1)), error));
}

TEST(Clock, ARestartInAnotherZoneKeepsTheSameInstant) {
    ScopedZone zone(kBerlin);
    HandClock h;
    DateTime due = h.clock.localNow() + 120min;
    EXPECT_EQ(due.toString(), "2024-01-15 12:00:00");  // 09:00 UTC is 10:00 in Berlin
    // Stored as 11:00 UTC, which is what lets the value survive the change of zone.
    int64_t stored = toBinary(due);

    zone.set(kNewYork);  // the next launch, on the other side of the ocean, an hour later
    h.wall += 1h;
    DateTime read = decode(stored);
    EXPECT_EQ(read.toString(), "2024-01-15 06:00:00");
    // The wall clock is now 10:00 UTC, 05:00 in New York, and the due time reads 06:00: one of the
    // two hours is left, although both readings changed with the zone.
    EXPECT_EQ(read - h.clock.localNow(), Ticks(60min));
    EXPECT_EQ(h.clock.zoneOffsetNow(), -5h);
}

TEST(Clock, TheOffsetMovesTheWallClockAndNotTheMonotonicOne) {
    ScopedZone zone("UTC0");
    HandClock h;
    const auto wall = h.clock.wallNow();
    const auto mono = h.clock.monotonicNow();
    const DateTime localBefore = h.clock.localNow();
    ASSERT_TRUE(h.clock.moveBy(7200s));
    // Moves add to the offset already there: 7200 - 600 = 6600 s.
    ASSERT_TRUE(h.clock.moveBy(-600s));
    EXPECT_EQ(h.clock.offset(), 6600s);
    EXPECT_EQ(h.clock.wallNow() - wall, 6600s);
    EXPECT_EQ(h.clock.localNow() - localBefore, Ticks(6600s));
    EXPECT_EQ(h.clock.monotonicNow(), mono);
    // Beyond a century either way is refused and changes nothing.
    EXPECT_FALSE(h.clock.setOffset(Clock::kMaxOffset + 1s));
    // The limit applies to the resulting offset, not to the move: 6600 s less this amount is one
    // second past the limit on the negative side.
    EXPECT_FALSE(h.clock.moveBy(-Clock::kMaxOffset - 6601s));
    EXPECT_EQ(h.clock.offset(), 6600s);
}

TEST(Clock, TheDeviceClocksRun) {
    Clock clock;
    auto m0 = clock.monotonicNow();
    DateTime utc = clock.utcNow();
    EXPECT_GT(utc.calendar().year, 2000);
    EXPECT_EQ(utc.kind(), DateTimeKind::Utc);
    // Two readings may fall on the same tick, so equality is allowed; only going backwards is a
    // failure.
    EXPECT_GE(clock.monotonicNow(), m0);
}
