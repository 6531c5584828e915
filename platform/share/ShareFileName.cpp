/*
 * Formats a local time with zero-padded fields, so names sort by time: 9:05:07 becomes "09.05.07".
 */
#include "platform/share/ShareFileName.h"

#include <fmt/format.h>

namespace platform {

std::string fileNameDateTime(const DateTime& local) {
    const CalendarFields f = local.calendar();
    return fmt::format("{:04}-{:02}-{:02} {:02}.{:02}.{:02}", f.year, f.month, f.day, f.hour, f.minute,
                       f.second);
}

}  // namespace platform
