// QA's hands on the rewarded video, as console commands:
//
//   ads                 prints {"ads":{"initialized":..,"ready":..,"showing":..,"progress":..,
//                       "forced":..,"heldNotReady":..,"lastResult":..,"timeScale":..}}
//   ads show            shows the test video now (initialising the service with the test game id
//                       and ending its load first when need be), as the game would
//   ads finish|skip     the next showing ends at once with that result
//   ads fail            the next request to show fails
//   ads notready        no video is ready until `ads ready`
//   ads ready           ends `ads notready`
#pragma once

namespace engine::app {
class App;
class Console;
}  // namespace engine::app

namespace platform {

// The game id `ads show` initialises with when nothing has initialised the service yet.
inline constexpr const char* kAdsTestGameId = "1000000";

// Registers the console setup; called by platform::registerModule().
void registerAdsConsole();
void installAdsConsole(engine::app::Console& console, engine::app::App& app);

}  // namespace platform
