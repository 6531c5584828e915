/*
 * Lets QA move the device's wall clock, once at start through an option or during the run through
 * a console command. Registration hands the console an installer, which applies the option, arms
 * the tamper check, adds the focus watch and then registers the command, in that order. All of
 * these work on the one device clock, so an offset set by the command is drift that the next
 * tamper check measures.
 */
#include "platform/clock/ClockConsole.h"

#include <charconv>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/app/App.h"
#include "engine/app/Console.h"
#include "engine/core/Log.h"
#include "platform/clock/Clock.h"
#include "platform/clock/ClockTamperCheck.h"
#include "platform/clock/ClockTamperWatch.h"

namespace platform {

namespace {

constexpr const char* kOption = "clock-offset";

// "+N" or "-N" whole seconds; the sign is required so that a move never reads as a setting.
bool signedSeconds(const std::string& s, long long& out) {
    // from_chars reads a minus sign by itself, so without the digit test "+-5" would pass as -5.
    if (s.size() < 2 || (s[0] != '+' && s[0] != '-') || s[1] < '0' || s[1] > '9') return false;
    long long n = 0;
    auto [p, ec] = std::from_chars(s.data() + 1, s.data() + s.size(), n);
    if (ec != std::errc() || p != s.data() + s.size()) return false;
    // n is never negative here, so negating it cannot overflow.
    out = s[0] == '-' ? -n : n;
    return true;
}

nlohmann::json clockState(const Clock& clock) {
    return {{"clock",
             {{"local", clock.localNow().toString()},
              {"zone", formatZoneOffset(clock.zoneOffsetNow())},
              {"offset", clock.offset().count()}}}};
}

}  // namespace

std::string formatZoneOffset(std::chrono::seconds offset) {
    long long s = offset.count();
    char sign = s < 0 ? '-' : '+';
    if (s < 0) s = -s;
    // Seconds short of a full minute are dropped. For -12600, s is 12600, 12600 / 3600 is 3 and
    // 210 % 60 is 30, which gives "-03:30".
    return fmt::format("{}{:02}:{:02}", sign, s / 3600, s / 60 % 60);
}

void registerClockConsole() {
    const long max = long(Clock::kMaxOffset.count());
    engine::app::addModuleOption(
        {kOption, "SECONDS", "start with the wall clock moved by SECONDS (QA: timers)", true, max, "", -max});
    engine::app::Console::addSetup(
        "clock", installClockConsole,
        {{"clock", R"(print {"clock":{"local":"YYYY-MM-DD hh:mm:ss","zone":"+hh:mm","offset":S}})"},
         {"clock +S, clock -S",
          "move the wall clock forward or back by S seconds, as a player would in the\n"
          "device's settings: the clock-tamper check sees it (use --clock-offset\n"
          "to move it unseen, at start)"}});
}

void installClockConsole(engine::app::Console& console, engine::app::App& app) {
    Clock& clock = Clock::device();
    if (app.options().has(kOption)) {
        clock.setOffset(std::chrono::seconds(app.options().getLong(kOption, 0)));
        engine::log::info("the wall clock is moved by {} s", clock.offset().count());
    }
    // Arming takes the clock as it reads now for its reference, so the option must have been
    // applied by this point; applied later, it would count as drift.
    ClockTamperCheck::device().arm();
    ClockTamperWatch::install(app.world());
    console.addCommand(
        "clock",
        [&console, &clock](const std::vector<std::string>& args, std::string& error) {
            if (args.empty()) {
                console.print(clockState(clock).dump());
                return true;
            }
            long long n = 0;
            if (args.size() != 1 || !signedSeconds(args[0], n)) {
                error = "usage: clock | clock +SECONDS | clock -SECONDS";
                return false;
            }
            const long long limit = Clock::kMaxOffset.count();
            // A move from one end of the allowed range to the other is twice the limit, so a
            // larger one cannot succeed. Testing that first keeps huge counts out of moveBy.
            if (n > 2 * limit || n < -2 * limit || !clock.moveBy(std::chrono::seconds(n))) {
                error = fmt::format("clock {}: the wall clock may move at most {} s either way", args[0],
                                    Clock::kMaxOffset.count());
                return false;
            }
            engine::log::info("the wall clock is moved by {} s", clock.offset().count());
            return true;
        },
        true);
}

}  // namespace platform
