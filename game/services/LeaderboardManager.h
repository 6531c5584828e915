// Signs the player in to the game services, posts the best score to the leaderboard "Top Score"
// and opens the leaderboard screen. One instance lives for the whole process; a copy that a
// reloaded scene brings destroys itself.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"

namespace game {

class LeaderboardManager : public engine::Component {
    TUMBRELIX_COMPONENT(LeaderboardManager)
  public:
    static constexpr const char* kBoard = "Top Score";
    static engine::Ref<LeaderboardManager> leaderboardInstance;
    static void resetStatics() { leaderboardInstance = {}; }

    void PostScore(int score);
    void ShowLeaderboardUI();

    void awake() override;
    void start() override;
    void onEnable() override;
    void onDisable() override;

  private:
    // Declared and read by nothing.
    bool isLoggedIn = false;
    int authTries = 0;
    int maxAuthTries = 3;

    int subscription_ = 0;
};

}  // namespace game
