/*
 * Clears the game's class-wide state out of the way when a playback starts and puts it back when
 * it ends. One listener on the app drives both halves: a start runs setAside, which copies the
 * state into a single slot and then resets the classes, and an end runs bringBack, which writes
 * the slot back and empties it. The two halves mirror each other, so a static handled in one needs
 * its line in the other, or the playback's value would stay behind in the session.
 */
#include "game/stage/PlaybackAside.h"

#include <optional>
#include <string>

#include "engine/app/App.h"
#include "game/cannon/CannonController.h"
#include "game/presentation/BGMusic.h"
#include "game/services/AdsManager.h"
#include "game/services/DailyReward.h"
#include "game/services/LeaderboardManager.h"
#include "game/services/SocialManager.h"
#include "game/shared/StageState.h"
#include "platform/gameservices/GameServices.h"
#include "platform/localization/Localization.h"
#include "platform/pause/PauseManager.h"
#include "platform/rating/RatePrompt.h"

namespace game {

namespace {

// The pause state has no field here, because PauseManager holds its own through keepAside and
// bringBack.
struct Kept {
    // The stage's
    int score = 0, extraBallsToAdd = 0, replayLevel = 0;
    engine::Ref<CannonController> player;
    bool initialized = false, canStartCountDown = false, launchApp = false, playOnStart = false;
    // The single instances'
    engine::Ref<engine::ui::GraphicRaycaster> caster;
    engine::Ref<AdsManager> ads;
    engine::Ref<LeaderboardManager> leaderboard;
    engine::Ref<SocialManager> social;
    engine::Ref<BGMusic> music;
    platform::RatePrompt* rating = nullptr;
    platform::DateTime nextReward;
    // The platform's
    platform::GameServices::Config services;
    std::string language;
};

// An empty slot means that nothing is set aside, which is what bringBack tests for.
std::optional<Kept>& kept() {
    static std::optional<Kept> k;
    return k;
}

// Reads everything before the first reset, since the resets would wipe it. Expects an empty slot:
// a second call before bringBack would copy the reset values over the session's.
void setAside() {
    Kept k;
    k.score = StageState::score;
    k.extraBallsToAdd = StageState::extraBallsToAdd;
    k.replayLevel = StageState::replayLevel;
    k.player = StageState::player;
    k.initialized = StageState::initialized;
    k.canStartCountDown = StageState::canStartCountDown;
    k.launchApp = StageState::launchApp;
    k.playOnStart = StageState::playOnStart;
    k.caster = CannonController::_Caster;
    k.ads = AdsManager::_instance;
    k.leaderboard = LeaderboardManager::leaderboardInstance;
    k.social = SocialManager::_instance;
    k.music = BGMusic::instance;
    k.rating = platform::RatePrompt::instance();
    k.nextReward = DailyReward::nextRewardTime;
    k.services = platform::GameServices::configuration();
    k.language = platform::Localization::instance().language();
    kept() = k;

    StageState::resetStatics();
    CannonController::resetStatics();
    AdsManager::resetStatics();
    LeaderboardManager::resetStatics();
    SocialManager::resetStatics();
    BGMusic::instance = {};
    platform::RatePrompt::setInstance(nullptr);
    DailyReward::resetStatics();
    // A playback reports nothing: its scores stay on the board in its own folder.
    platform::GameServices::Config local = k.services;
    // Only the address is emptied. The other settings carry over, and k.services still holds the
    // full configuration for bringBack.
    local.url.clear();
    platform::GameServices::configure(local);
    platform::PauseManager::keepAside();
    platform::Localization::instance().restoreLanguage();
}

void bringBack() {
    // An end with no start before it changes nothing.
    if (!kept()) return;
    const Kept& k = *kept();
    StageState::score = k.score;
    StageState::extraBallsToAdd = k.extraBallsToAdd;
    StageState::replayLevel = k.replayLevel;
    StageState::player = k.player;
    StageState::initialized = k.initialized;
    StageState::canStartCountDown = k.canStartCountDown;
    StageState::launchApp = k.launchApp;
    StageState::playOnStart = k.playOnStart;
    CannonController::_Caster = k.caster;
    AdsManager::_instance = k.ads;
    LeaderboardManager::leaderboardInstance = k.leaderboard;
    SocialManager::_instance = k.social;
    BGMusic::instance = k.music;
    platform::RatePrompt::setInstance(k.rating);
    DailyReward::nextRewardTime = k.nextReward;
    platform::GameServices::configure(k.services);
    platform::PauseManager::bringBack();
    // Into the playback's stores, which go with it: the session's keep the language they had.
    platform::Localization::instance().setLanguage(k.language);
    // Emptied last, because k refers into the slot and is read up to the line above.
    kept().reset();
}

}  // namespace

// Adds its listener once, however often it is called. Two listeners would run setAside twice at
// one start, and the second copy would lose the session's values.
void registerPlaybackAside() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    engine::app::App::addPlaybackListener([](engine::app::App&, bool starting) {
        if (starting)
            setAside();
        else
            bringBack();
    });
}

}  // namespace game
