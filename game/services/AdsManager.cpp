/*
 * Passes video requests to the ad service and its results back to the game. The first manager to
 * start becomes the kept instance and the service's listener. Each scene load then gives it a
 * chance to find the stage object and the daily reward that NotifyAdsFinished delivers to.
 */
#include "game/services/AdsManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/services/DailyReward.h"
#include "game/shared/StageState.h"
#include "platform/ads/RewardedVideo.h"

namespace game {

engine::Ref<AdsManager> AdsManager::_instance;

TUMBRELIX_DESCRIBE(AdsManager) {
    t.field("_ButtonCan", &AdsManager::_ButtonCan);
    t.field("_DailyReward", &AdsManager::_DailyReward);
    // Worked out on each read; writing it does nothing.
    t.template property<bool>(
        "isInstance", [](const AdsManager& a) { return AdsManager::_instance.get() == &a; },
        [](AdsManager&, bool) {});
}

bool AdsManager::ShowRewardedVideo() {
    // Being static, this takes the current world; having no world ends the same way as having no
    // video ready.
    engine::World* w = engine::World::currentOrNull();
    if (w) {
        auto& ads = platform::RewardedVideo::of(*w);
        if (ads.isReady(kPlacement)) {
            engine::log::info("--- ADS Show Rewarded Video");
            ads.show(kPlacement);
            return true;
        }
    }
    engine::log::warn("--- ADS rewardedVideo is not ready");
    return false;
}

void AdsManager::onEnable() {
    subscribed_ = true;
    // listening_ stays true once set, so disabling and enabling again changes subscribed_ alone
    // and does not add a second listener.
    if (listening_) return;
    listening_ = true;
    world().addSceneLoadedListener(
        [this](const std::string&) {
            if (subscribed_) OnSceneLoaded();
        },
        this);
}

void AdsManager::onDisable() {
    subscribed_ = false;
}

void AdsManager::start() {
    // A duplicate returns before setListener, so it cannot take the callbacks from the kept
    // instance.
    if (_instance && _instance.get() != this) {
        world().destroy(gameObject());
        return;
    }
    _instance = this;
    gameObject().dontDestroyOnLoad();
    platform::RewardedVideo::of(world()).setListener(this);
}

void AdsManager::OnSceneLoaded() {
    FindObjects();
}

void AdsManager::FindObjects() {
    // A reference that still holds is kept. The name alone is not enough: the object must also
    // carry a ButtonCanvas.
    if (!_ButtonCan)
        if (auto* o = world().find(kStageObjectName); o && o->getComponent("ButtonCanvas")) _ButtonCan = o;
    if (!_DailyReward)
        if (auto* o = world().find(DailyReward::kObjectName)) _DailyReward = o->getComponent<DailyReward>();
}

void AdsManager::NotifyAdsFinished(platform::AdShowResult result) {
    // The flag is read when the result arrives, not when the video was asked for.
    if (StageState::initialized) {
        // With no stage object nothing is sent; a return of 0 from sendMessage is also treated as
        // undelivered.
        if (!(_ButtonCan && _ButtonCan->sendMessage("PostAds", int(result)) > 0))
            engine::log::warn("AdsManager: no stage controller for the video's result");
    } else {
        if (_DailyReward)
            _DailyReward->PostRewardedVideo(result);
        else
            engine::log::warn("AdsManager: no daily reward for the video's result");
    }
}

void AdsManager::onAdReady(const std::string& placement) {
    engine::log::info("--- ADS {} is ready", placement);
}

void AdsManager::onAdStarted(const std::string& placement) {
    engine::log::info("--- ADS {} started", placement);
}

void AdsManager::onAdFinished(const std::string&, platform::AdShowResult result) {
    NotifyAdsFinished(result);
}

void AdsManager::onAdError(const std::string& message) {
    engine::log::warn("--- ADS error: {}", message);
}

}  // namespace game
