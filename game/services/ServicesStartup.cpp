/*
 * Registers the ad game id option and a setup step that runs later, when the console is made. That
 * step reads the option, initialises the rewarded video unless it already is, and gives
 * DailyReward its way to quit.
 */
#include "game/services/ServicesStartup.h"

#include "engine/app/App.h"
#include "engine/app/Console.h"
#include "engine/app/Options.h"
#include "engine/core/Log.h"
#include "game/services/AdsSettings.h"
#include "game/services/DailyReward.h"
#include "platform/ads/RewardedVideo.h"

namespace game {

void registerServicesStartup() {
    engine::app::addModuleOption(
        {kAdsGameIdOption, "ID",
         "the rewarded-video service's game id, 7 digits (default " + std::string(kAdsGameIdAndroid) + ")",
         true, 9'999'999, "", 1'000'000});
    // The console is made once per application, as it starts, before the first scene loads.
    engine::app::Console::addSetup("game-services", [](engine::app::Console&, engine::app::App& app) {
        const std::string id = app.options().get(kAdsGameIdOption, kAdsGameIdAndroid);
        auto& ads = platform::RewardedVideo::of(app.world());
        // Initialising before the first scene loads means gameAds::start finds the service ready
        // and leaves it alone.
        if (!ads.isInitialized()) ads.initialize(id, true);
        engine::log::info("the rewarded video is initialised in test mode with game id {}", id);
        // The callback holds the application by reference in a static, so it must not be called
        // after the application is gone.
        DailyReward::quitApplication = [&app] { app.requestQuit(0); };
    });
}

}  // namespace game
