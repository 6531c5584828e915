// The game's one listener of the rewarded-video service, kept for the whole process: it asks for
// the videos of the placement "rewardedVideo" and hands each result to whoever waits for it, by
// the stage's `initialized` flag alone: the stage's continue while a sub-level is in play, the
// daily reward's second helping otherwise. A copy that a reloaded scene brings removes itself.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "platform/ads/AdShowResult.h"
#include "platform/ads/AdsListener.h"

namespace game {

class DailyReward;

class AdsManager : public engine::Component, public platform::AdsListener {
    TUMBRELIX_COMPONENT(AdsManager)
  public:
    static constexpr const char* kPlacement = "rewardedVideo";
    // The stage controller's object, by name.
    static constexpr const char* kStageObjectName = "Canvas";

    static engine::Ref<AdsManager> _instance;
    static void resetStatics() { _instance = {}; }

    // The stage controller's object: results go to its PostAds, called by name.
    engine::ObjectRef _ButtonCan;
    engine::Ref<DailyReward> _DailyReward;

    // Asks for a video when one is ready; false (logged) when none is, and the caller gives up.
    static bool ShowRewardedVideo();

    void onEnable() override;
    void onDisable() override;
    void start() override;

    void OnSceneLoaded();
    void FindObjects();
    void NotifyAdsFinished(platform::AdShowResult result);

    void onAdReady(const std::string& placement) override;
    void onAdStarted(const std::string& placement) override;
    void onAdFinished(const std::string& placement, platform::AdShowResult result) override;
    void onAdError(const std::string& message) override;

  private:
    bool subscribed_ = false;
    bool listening_ = false;  // the scene-loaded listener is in (it cannot be taken out again)
};

}  // namespace game
