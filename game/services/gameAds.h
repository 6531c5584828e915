// Initialises the rewarded-video service and, as soon as it can play one, asks for one video of
// its own, once per life of the component. Its result reaches the game's listener (AdsManager)
// like any other and is routed the same way, so a scene that carries it gets a video nobody asked
// for: the game's scene does not, and the service is initialised when the game starts instead.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "game/services/AdsSettings.h"
#include "platform/ads/AdShowResult.h"
#include "platform/ads/RewardedVideo.h"

namespace game {

class gameAds : public engine::Component {
    TUMBRELIX_COMPONENT(gameAds)
  public:
    // What goes with a request to show: the result callback of its own showing.
    struct ShowOptions {
        platform::RewardedVideo::ResultCallback resultCallback;
    };

    std::string myGameIdAndroid = kAdsGameIdAndroid;
    std::string myGameIdIOS = kAdsGameIdIOS;  // kept for the other phone platform; not passed here
    std::string myVideoPlacement = "rewardedVideo";
    bool testMode = true;
    bool adStarted = false;
    bool adCompleted = false;
    ShowOptions options;

    void start() override;
    void update() override;
    void AdDisplayResultCallback(platform::AdShowResult result);
};

}  // namespace game
