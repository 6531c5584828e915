/*
 * Starts the rewarded-video service if needed, then polls it each frame until one video can be
 * shown. adStarted ends the polling, and the callback records the outcome in adCompleted.
 */
#include "game/services/gameAds.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace game {

TUMBRELIX_DESCRIBE(gameAds) {
    t.field("myGameIdAndroid", &gameAds::myGameIdAndroid);
    t.field("myGameIdIOS", &gameAds::myGameIdIOS);
    t.field("myVideoPlacement", &gameAds::myVideoPlacement);
    t.field("testMode", &gameAds::testMode);
    t.field("adStarted", &gameAds::adStarted);
    t.field("adCompleted", &gameAds::adCompleted);
}

void gameAds::start() {
    auto& ads = platform::RewardedVideo::of(world());
    // The game initialises the service at start; a second initialisation would only be refused.
    if (ads.isInitialized()) {
        engine::log::info("gameAds: the rewarded video is already initialised (game id {})", ads.gameId());
        return;
    }
    ads.initialize(myGameIdAndroid, testMode);
}

void gameAds::update() {
    auto& ads = platform::RewardedVideo::of(world());
    // Readiness can come many frames after initialisation, so the request waits here instead of in
    // start.
    if (adStarted || !ads.isInitialized() || !ads.isReady(myVideoPlacement)) return;
    options.resultCallback = [this](platform::AdShowResult r) { AdDisplayResultCallback(r); };
    ads.show(myVideoPlacement, options.resultCallback, this);
    // Set whatever the outcome, so a skipped or failed video is not asked for again.
    adStarted = true;
}

void gameAds::AdDisplayResultCallback(platform::AdShowResult result) {
    // True only for a video watched to its end; any other result leaves it false.
    adCompleted = result == platform::AdShowResult::Finished;
}

}  // namespace game
