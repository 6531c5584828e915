// The date and time in a shared picture's file name: the local reading as "YYYY-MM-DD hh.mm.ss".
// A culture's own short date would bring path separators ("3/14/2025") and its long time colons,
// which many share targets (memory cards, other systems) do not take in a name.
#pragma once

#include <string>

#include "platform/clock/DateTime.h"

namespace platform {

std::string fileNameDateTime(const DateTime& local);

}  // namespace platform
