// The stage controller: runs levels and their five sub-levels, builds each sub-level from a
// template, grants the balls, decides every frame whether the sub-level is cleared or lost, keeps
// the score, the level and the best score; and switches the views, refreshes the texts, fills the
// cannon info panel, applies the colour theme and counts launches for the rating prompt.
//
// Class-wide state (score, player, extraBallsToAdd, initialized, canStartCountDown, launchApp)
// outlives the instance and survives a reload of the scene: it is StageState's, inherited here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"
#include "engine/render/Material.h"
#include "engine/storage/Obscured.h"
#include "engine/ui/AnimatedView.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/cannon/CannonController.h"
#include "game/shared/StageControls.h"
#include "game/shared/StageState.h"
#include "platform/ads/AdShowResult.h"

namespace game {

class ButtonCanvas : public engine::Component, public StageState, public StageControls {
    TUMBRELIX_COMPONENT(ButtonCanvas)
  public:
    static constexpr const char* kPauseButtonName = "PauseButton";

    // ---- Stage
    engine::storage::ObscuredInt currentLevel = 1;
    engine::storage::ObscuredInt currentsubLevel = 1;
    engine::storage::ObscuredInt currentObstaclesNo = 0;
    engine::ObjectRef currentPrefab;
    std::vector<engine::Template> levelPrefabs;
    std::vector<engine::Template> bossPrefabs;
    float winWait = 0.f;
    float countdownWait = 2.f;
    float loseTimer = 5.f;
    engine::Ref<engine::ui::AnimatedView> winPanel, menuPanel, hudPanel, losePanel, cannonPanel;
    engine::ObjectRef timerPanel;
    engine::Ref<engine::ui::Text> loseTimerText;
    engine::Ref<engine::ui::Text> bossLevelText;
    engine::Ref<engine::ui::Button> boomButton;
    engine::Event onPlayButtonClicked;
    // Disabled while a continue video is asked for; found by its name when the scene leaves it out.
    engine::Ref<engine::ui::Button> pauseButton;

    // The level bar's marks, one per sub-level: cleared ones in yellow (sprite subLevelWon), the
    // one in play in red and larger (sprite subLevel), those still to come in grey. An empty
    // sprite name keeps the mark's own picture.
    engine::Vec4 yellow{1.f, 0.85f, 0.2f, 1.f}, red{0.9f, 0.2f, 0.2f, 1.f}, grey{0.5f, 0.5f, 0.5f, 1.f};
    std::vector<engine::Ref<engine::ui::Image>> subLevelsImages;
    std::string subLevel, subLevelWon;  // sprites, by texture name

    // Declared and kept for the scene, read by nothing.
    std::string mainMenuBackground;  // sprite, by texture name
    int subLevelNo = 1;
    int playCount = 0;
    int totalObstacles = 0;
    int dailyRewardAmmount = 0;
    engine::Ref<engine::ui::Button> retryButton, dailyRewardButton;
    int currentlySelectedCannon = 1;

    // The level-won card: its stars (lit ones in starLit, the rest in starUnlit), the score and
    // the balls left.
    std::vector<engine::Ref<engine::ui::Image>> winStars;
    engine::Vec4 starLit{1.f, 1.f, 1.f, 1.f}, starUnlit{0.25f, 0.28f, 0.36f, 0.35f};
    engine::Ref<engine::ui::Text> winScoreText, winBallsText;
    // Watches the level's best run again; shown while the level has one kept.
    engine::Ref<engine::ui::Button> watchAgainButton;
    // Why a continue video came to nothing, shown for messageTime seconds before going back.
    engine::Ref<engine::ui::Text> adMessageText;
    float messageTime = 2.f;

    // ---- Presentation
    engine::Ref<engine::ui::Text> scoreText, levelFrom, levelTo, scoreLoseText, levelNoLoseText;
    engine::Ref<engine::ui::Text> levelNoText, bestScoreText, cannonTitleText, cannonDescriptionText;
    engine::Ref<engine::ui::Image> cannonImage;
    std::vector<std::string> cannonImages;  // sprites, by texture name
    std::vector<std::string> cannonTitles, cannonDescriptions;
    std::vector<engine::ObjectRef> unlockButtons;
    std::vector<std::string> bgs;  // background sprite per theme
    std::vector<engine::render::MaterialRef> obstacleMaterials;
    engine::render::MaterialRef glassMaterial, cannonBallMat;
    std::vector<std::string> obstacleTextures, cannonBallTextures;
    int launchCount = 0;

    void start() override;
    void update() override;

    void Play();
    void Initialize();
    void NextLevel();
    // The level-won card's WATCH AGAIN: the level's best run played back, then the card again.
    void WatchAgain();
    void Restart();
    // RETRY on the loss card: the same level again from its first sub-level, straight into play.
    void Retry();
    // From the level map: a won level again, or the current one.
    void PlayLevel(int level);
    void AddScore();
    static void SetScore();
    // Going back to a sub-level, or from the menu to the level's start, plays its layouts again:
    // their points count once per attempt, so the score goes back to what it was when the
    // sub-level (the level) began.
    void RewindScoreToSubLevelStart();
    void RewindScoreToLevelStart();
    void CanStartCountdown();

    // The continue after a loss: five more balls for a rewarded video watched to the end.
    void ShowContinueAd();
    void PostAds(platform::AdShowResult result);
    // The same as the ad router calls it, by name with the result's number.
    void PostAds(int result) { PostAds(platform::AdShowResult(result)); }

    void OpenMenu(int i);
    void onCannonSelect(int cannonNum);
    void BGColorChange(int textureSet);
    void UpdateBG();
    void CheckAppOpenCount();
    void ShowLeaderboardUI();

    // What the stage's neighbours ask of it (StageControls).
    int subLevelInPlay() const override { return currentsubLevel; }
    bool hudShown() const override;
    bool lossShown() const override;
    void playLevel(int level) override { PlayLevel(level); }
    void backToMenuFromLevelStart() override;
    void restartSubLevel() override;

    float loseTimerLeft() const { return loseTimerHolder; }
    int lastSubLevelStars() const { return subLevelStars_.empty() ? 0 : subLevelStars_.back(); }
    int levelStars() const { return levelStars_; }
    int ballsLeft() const { return ballsLeft_; }

  private:
    void CheckWin();
    void CheckLose();
    void PostLose();
    void LevelUp();
    void SetIAPBalls();
    void TextUpdate();
    void PostBestScore(int best);
    void SubLevelsUpdate();
    void BossBannerUpdate();
    void ShowRatePopup();
    int templateBalls() const;
    void ScoreSubLevelStars();
    void ShowWinCard();
    void ShowAdMessage(const std::string& term);
    void RestartAfterMessage();

    // The bonus balls granted at the start of the sub-level in play and not yet paid for.
    int bonusInPlay_ = 0;
    // The balls granted to the sub-level in play, to count those it used.
    int ballsGranted_ = 0;
    std::vector<int> subLevelStars_;
    int levelStars_ = 0, ballsLeft_ = 0;
    int subLevelStartScore_ = 0, levelStartScore_ = 0;
    float loseTimerHolder = 0.f;
    int lastScore = 0;  // the best score the text refresh saw last
    // The protected store's change count when the texts last read it; they read it again when it moves.
    uint64_t storeChangesSeen_ = UINT64_MAX;
    int storedBest_ = 0, storedLevel_ = 0;
    // What the texts show now, so that they are made again only when one of these changes.
    struct ShownTexts {
        int score = -1, level = -1, best = -1, levelReached = -1;
        std::string language;
        bool operator==(const ShownTexts&) const = default;
    };
    ShownTexts shownTexts_;
};

}  // namespace game
