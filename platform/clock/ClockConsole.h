// QA's hands on the clock. The option `--clock-offset SECONDS` starts the run with the wall clock
// moved (before the tamper check is armed, so it is not tampering), and the console's
//
//   clock               prints {"clock":{"local":"YYYY-MM-DD hh:mm:ss","zone":"+hh:mm","offset":S}}
//   clock +SECONDS      moves the wall clock forward (clock -SECONDS: back), as a player would
//                       in the device's settings: the tamper check sees it
//
// The application's start-up also arms the device's tamper check and puts in its focus watch.
#pragma once

#include <chrono>
#include <string>

namespace engine::app {
class App;
class Console;
}  // namespace engine::app

namespace platform {

// Registers the option and the console setup; called by platform::registerModule().
void registerClockConsole();
// What the setup does for each console: the option, the check, the watch and the command.
void installClockConsole(engine::app::Console& console, engine::app::App& app);

// "+01:00", "-03:30".
std::string formatZoneOffset(std::chrono::seconds offset);

}  // namespace platform
