/*
 * Keeps one process-wide component that signs the player in and passes scores and the request for
 * the leaderboard screen on to the game services. awake settles which instance stays; onEnable and
 * start return early in any other, so a copy neither subscribes nor starts a second sign-in. The
 * login result is only logged, and posting a score does not check it.
 */
#include "game/services/LeaderboardManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "platform/gameservices/GameServices.h"

namespace game {

engine::Ref<LeaderboardManager> LeaderboardManager::leaderboardInstance;

TUMBRELIX_DESCRIBE(LeaderboardManager) {
    t.method("PostScore", &LeaderboardManager::PostScore);
    t.method("ShowLeaderboardUI", &LeaderboardManager::ShowLeaderboardUI);
}

void LeaderboardManager::awake() {
    (void)isLoggedIn, (void)authTries, (void)maxAuthTries;
    gameObject().dontDestroyOnLoad();
    // The first instance to wake takes the slot, and a later one leaves it untouched while
    // destroying its own object.
    if (!leaderboardInstance)
        leaderboardInstance = this;
    else
        world().destroy(gameObject());
}

void LeaderboardManager::start() {
    if (leaderboardInstance.get() != this) return;  // a copy on its way out
    auto& gs = platform::GameServices::of(world());
    if (!gs.isInitialized()) gs.initialize();
    engine::log::info("*** LeaderboardManager Start");
    gs.startManagedInitialization();
}

void LeaderboardManager::onEnable() {
    if (leaderboardInstance.get() != this) return;
    subscription_ = platform::GameServices::of(world()).subscribe([](platform::GameServices::Login l) {
        if (l == platform::GameServices::Login::Succeeded)
            engine::log::info("*** Social Auth Login Succeeded!");
        else
            engine::log::info("*** Social Auth Login Failed");
    });
}

void LeaderboardManager::onDisable() {
    // Looked up as a pointer that may be null, so disabling in a world without the service skips
    // the unsubscribe.
    if (auto* gs = world().system<platform::GameServices>()) gs->unsubscribe(subscription_);
    subscription_ = 0;
}

void LeaderboardManager::PostScore(int score) {
    platform::GameServices::of(world()).reportScore(kBoard, int64_t(score));
}

void LeaderboardManager::ShowLeaderboardUI() {
    platform::GameServices::of(world()).showLeaderboardUI();
}

}  // namespace game
