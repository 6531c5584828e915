/*
 * Gives the console an ads command that inspects and drives the world's RewardedVideo.
 * Registration hands installAdsConsole to the console's setups, and the command it adds prints the
 * state, starts a showing, or sets how a later one will go. The words finish, skip and fail show
 * nothing themselves: they leave a forced outcome with the service.
 */
#include "platform/ads/AdsConsole.h"

#include <nlohmann/json.hpp>

#include "engine/app/App.h"
#include "engine/app/Console.h"
#include "platform/ads/RewardedVideo.h"

namespace platform {

namespace {

// None gives a null pointer, which state prints as a JSON null.
const char* forcedName(RewardedVideo::Forced f) {
    switch (f) {
        case RewardedVideo::Forced::Finish:
            return "finish";
        case RewardedVideo::Forced::Skip:
            return "skip";
        case RewardedVideo::Forced::Fail:
            return "fail";
        case RewardedVideo::Forced::None:
            break;
    }
    return nullptr;
}

// A value that is absent prints as null rather than being left out, so the line has the same keys
// each time.
nlohmann::json state(const RewardedVideo& ads, const engine::World& world) {
    const char* forced = forcedName(ads.forced());
    auto last = ads.lastResult();
    return {{"ads",
             {{"initialized", ads.isInitialized()},
              {"ready", ads.isReady()},
              {"showing", ads.isShowing()},
              {"progress", ads.progress()},
              {"forced", forced ? nlohmann::json(forced) : nlohmann::json(nullptr)},
              {"heldNotReady", ads.heldNotReady()},
              {"lastResult", last ? nlohmann::json(toString(*last)) : nlohmann::json(nullptr)},
              {"timeScale", world.time().timeScale}}}};
}

}  // namespace

void registerAdsConsole() {
    engine::app::Console::addSetup(
        "ads", installAdsConsole,
        {{"ads",
          "print the rewarded video's state as one JSON line (initialized, ready,\n"
          "showing, progress, forced, heldNotReady, lastResult, timeScale)"},
         {"ads show",
          "show the test video now (the service is initialised with a test game id\n"
          "and its load cut short when need be); `click AdsCloseButton` skips it"},
         {"ads finish|skip", "the next showing ends at once, Finished or Skipped"},
         {"ads fail", "the next request to show fails (Failed)"},
         {"ads notready", "no video is ready until `ads ready`"}});
}

void installAdsConsole(engine::app::Console& console, engine::app::App& app) {
    console.addCommand(
        "ads",
        [&console, &app](const std::vector<std::string>& args, std::string& error) {
            // World and service are looked up at each call, not captured, so the command works on
            // the world the app has now.
            engine::World& world = app.world();
            auto& ads = RewardedVideo::of(world);
            const std::string what = args.empty() ? "" : args[0];
            // Takes one word at most. An unknown word or a second one is refused before the
            // service's state is changed.
            if (args.size() > 1 || !(what.empty() || what == "show" || what == "finish" || what == "skip" ||
                                     what == "fail" || what == "notready" || what == "ready")) {
                error = "usage: ads [show|finish|skip|fail|notready|ready]";
                return false;
            }
            if (what.empty()) {
                console.print(state(ads, world).dump());
            } else if (what == "show") {
                // A service already initialised keeps the game id it has; the test id is only for
                // one that is not.
                if (!ads.isInitialized()) ads.initialize(kAdsTestGameId, true);
                // Comes before show so that a load still under way does not leave the request
                // without a video.
                ads.finishLoadingNow();
                ads.show();
            } else if (what == "finish") {
                ads.forceNext(RewardedVideo::Forced::Finish);
            } else if (what == "skip") {
                ads.forceNext(RewardedVideo::Forced::Skip);
            } else if (what == "fail") {
                ads.forceNext(RewardedVideo::Forced::Fail);
            } else {
                // Only notready and ready get this far, so the comparison sets the hold for the
                // first and lifts it for the second.
                ads.holdNotReady(what == "notready");
            }
            return true;
        },
        true);
}

}  // namespace platform
