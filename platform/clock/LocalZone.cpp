#include "platform/clock/LocalZone.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/clock/DateTime.h"

namespace platform::localzone {

namespace {

// localtime_r reads TZ only once per process; tzset reads it again. Everything runs on the main
// thread, so remembering what was read last is enough.
void followZoneChanges() {
    static bool read = false;
    static std::string seen;
    const char* tz = std::getenv("TZ");  // NOLINT(concurrency-mt-unsafe): main thread only
    std::string now = tz ? std::string("=") + tz : std::string();  // unset and empty differ
    if (read && now == seen) return;
    tzset();
    seen = now;
    read = true;
}

int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int64_t ticksToUnixSeconds(int64_t ticks) {
    return floorDiv(ticks - DateTime::kUnixEpochTicks, DateTime::kTicksPerSecond);
}

}  // namespace

std::chrono::seconds offsetAt(int64_t utcSeconds) {
    followZoneChanges();
    std::time_t t = std::time_t(utcSeconds);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return std::chrono::seconds(0);
    return std::chrono::seconds(tm.tm_gmtoff);
}

int64_t utcToLocalTicks(int64_t utcTicks) {
    return utcTicks + offsetAt(ticksToUnixSeconds(utcTicks)).count() * DateTime::kTicksPerSecond;
}

int64_t localToUtcTicks(int64_t localTicks) {
    constexpr int64_t kTps = DateTime::kTicksPerSecond;
    const int64_t asUtc = ticksToUnixSeconds(localTicks);
    // The offsets that may hold: the true instant is at most a day away from the reading taken as
    // UTC, and zones do not change twice a day.
    int64_t candidates[] = {offsetAt(asUtc - 86'400).count(), offsetAt(asUtc).count(),
                            offsetAt(asUtc + 86'400).count()};
    bool found = false;
    int64_t best = 0, smallest = candidates[0];
    for (int64_t o : candidates) {
        smallest = std::min(smallest, o);
        if (offsetAt(asUtc - o).count() != o) continue;
        best = found ? std::min(best, o) : o;
        found = true;
    }
    return localTicks - (found ? best : smallest) * kTps;
}

}  // namespace platform::localzone
