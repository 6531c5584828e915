#include "game/stage/ButtonCanvas.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/storage/ObscuredCodec.h"
#include "engine/storage/Stores.h"
#include "game/abilities/AbilityManager.h"
#include "game/services/AdsManager.h"
#include "game/services/LeaderboardManager.h"
#include "game/shared/CounterRanges.h"
#include "game/shared/LocalizationHelper.h"
#include "game/shared/NoOfBalls.h"
#include "game/shared/StoredKeys.h"
#include "game/stage/BestRuns.h"
#include "game/stage/BestStars.h"
#include "game/stage/Stars.h"
#include "game/stage/WatchAgain.h"
#include "platform/camera/CameraShake.h"
#include "platform/localization/Localization.h"
#include "platform/rating/RatePrompt.h"

namespace game {

using engine::storage::ObscuredInt;
using engine::storage::stores;

namespace {
std::string digits(int v) {
    return std::to_string(v);
}

// Every level and boss template grants its balls through NoOfBalls on its root; one without would
// be played with no ball at all.
void requireBalls(const std::vector<engine::Template>& list, engine::LoadContext& ctx) {
    std::string base = ctx.field;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] && !engine::scene::rootHas(list[i], NoOfBalls::staticType())) {
            ctx.field = base + "[" + std::to_string(i) + "]";
            ctx.fail("template '" + list[i].name + "' has no NoOfBalls on its root object");
        }
}
}  // namespace

TUMBRELIX_DESCRIBE(ButtonCanvas) {
    t.field("currentLevel", &ButtonCanvas::currentLevel);
    t.field("currentsubLevel", &ButtonCanvas::currentsubLevel);
    t.field("currentObstaclesNo", &ButtonCanvas::currentObstaclesNo);
    t.field("currentPrefab", &ButtonCanvas::currentPrefab);
    // Sub-levels 1 to 4 of level 1 play the first four level templates in order; sub-level 5 draws
    // a boss. Each template is built aside as the scene loads, so a bad one stops the launch.
    t.field("levelPrefabs", &ButtonCanvas::levelPrefabs)
        .minSize(4, "level templates")
        .check([](const ButtonCanvas& b, engine::LoadContext& ctx) { requireBalls(b.levelPrefabs, ctx); });
    t.field("bossPrefabs", &ButtonCanvas::bossPrefabs)
        .minSize(1, "boss template")
        .check([](const ButtonCanvas& b, engine::LoadContext& ctx) { requireBalls(b.bossPrefabs, ctx); });
    t.field("winWait", &ButtonCanvas::winWait);
    t.field("countdownWait", &ButtonCanvas::countdownWait);
    t.field("loseTimer", &ButtonCanvas::loseTimer);
    t.field("winPanel", &ButtonCanvas::winPanel);
    t.field("menuPanel", &ButtonCanvas::menuPanel);
    t.field("hudPanel", &ButtonCanvas::hudPanel);
    t.field("losePanel", &ButtonCanvas::losePanel);
    t.field("cannonPanel", &ButtonCanvas::cannonPanel);
    t.field("timerPanel", &ButtonCanvas::timerPanel);
    t.field("loseTimerText", &ButtonCanvas::loseTimerText);
    t.field("bossLevelText", &ButtonCanvas::bossLevelText);
    t.field("boomButton", &ButtonCanvas::boomButton);
    t.field("onPlayButtonClicked", &ButtonCanvas::onPlayButtonClicked);
    t.field("pauseButton", &ButtonCanvas::pauseButton);
    t.field("yellow", &ButtonCanvas::yellow);
    t.field("red", &ButtonCanvas::red);
    t.field("grey", &ButtonCanvas::grey);
    t.field("subLevelsImages", &ButtonCanvas::subLevelsImages);
    t.field("subLevel", &ButtonCanvas::subLevel);
    t.field("subLevelWon", &ButtonCanvas::subLevelWon);
    t.field("subLevelNo", &ButtonCanvas::subLevelNo);
    t.field("playCount", &ButtonCanvas::playCount);
    t.field("totalObstacles", &ButtonCanvas::totalObstacles);
    t.field("mainMenuBackground", &ButtonCanvas::mainMenuBackground);
    t.field("dailyRewardAmmount", &ButtonCanvas::dailyRewardAmmount);
    t.field("retryButton", &ButtonCanvas::retryButton);
    t.field("dailyRewardButton", &ButtonCanvas::dailyRewardButton);
    t.field("currentlySelectedCannon", &ButtonCanvas::currentlySelectedCannon);
    t.field("winStars", &ButtonCanvas::winStars);
    t.field("starLit", &ButtonCanvas::starLit);
    t.field("starUnlit", &ButtonCanvas::starUnlit);
    t.field("winScoreText", &ButtonCanvas::winScoreText);
    t.field("winBallsText", &ButtonCanvas::winBallsText);
    t.field("watchAgainButton", &ButtonCanvas::watchAgainButton);
    t.field("adMessageText", &ButtonCanvas::adMessageText);
    t.field("messageTime", &ButtonCanvas::messageTime);
    t.field("scoreText", &ButtonCanvas::scoreText);
    t.field("levelFrom", &ButtonCanvas::levelFrom);
    t.field("levelTo", &ButtonCanvas::levelTo);
    t.field("scoreLoseText", &ButtonCanvas::scoreLoseText);
    t.field("levelNoLoseText", &ButtonCanvas::levelNoLoseText);
    t.field("levelNoText", &ButtonCanvas::levelNoText);
    t.field("bestScoreText", &ButtonCanvas::bestScoreText);
    t.field("cannonTitleText", &ButtonCanvas::cannonTitleText);
    t.field("cannonDescriptionText", &ButtonCanvas::cannonDescriptionText);
    t.field("cannonImage", &ButtonCanvas::cannonImage);
    t.field("cannonImages", &ButtonCanvas::cannonImages);
    t.field("cannonTitles", &ButtonCanvas::cannonTitles);
    t.field("cannonDescriptions", &ButtonCanvas::cannonDescriptions);
    t.field("unlockButtons", &ButtonCanvas::unlockButtons);
    t.field("bgs", &ButtonCanvas::bgs);
    t.field("obstacleMaterials", &ButtonCanvas::obstacleMaterials);
    t.field("glassMaterial", &ButtonCanvas::glassMaterial);
    t.field("cannonBallMat", &ButtonCanvas::cannonBallMat);
    t.field("obstacleTextures", &ButtonCanvas::obstacleTextures);
    t.field("cannonBallTextures", &ButtonCanvas::cannonBallTextures);
    t.field("launchCount", &ButtonCanvas::launchCount);
    // The class-wide state, for the automation console (not meant to be set in scene files).
    t.template property<int>(
        "score", [](const ButtonCanvas&) { return int(ButtonCanvas::score); },
        [](ButtonCanvas&, int v) { ButtonCanvas::score = v; });
    t.template property<int>(
        "extraBallsToAdd", [](const ButtonCanvas&) { return int(ButtonCanvas::extraBallsToAdd); },
        [](ButtonCanvas&, int v) { ButtonCanvas::extraBallsToAdd = v; });
    t.template property<bool>(
        "initialized", [](const ButtonCanvas&) { return ButtonCanvas::initialized; },
        [](ButtonCanvas&, bool v) { ButtonCanvas::initialized = v; });
    t.template property<bool>(
        "canStartCountDown", [](const ButtonCanvas&) { return ButtonCanvas::canStartCountDown; },
        [](ButtonCanvas&, bool v) { ButtonCanvas::canStartCountDown = v; });
    t.template property<bool>(
        "launchApp", [](const ButtonCanvas&) { return ButtonCanvas::launchApp; },
        [](ButtonCanvas&, bool v) { ButtonCanvas::launchApp = v; });
    t.template property<int>(
        "replayLevel", [](const ButtonCanvas&) { return ButtonCanvas::replayLevel; },
        [](ButtonCanvas&, int v) { ButtonCanvas::replayLevel = v; });
    t.template property<int>(
        "subLevelStars", [](const ButtonCanvas& b) { return b.lastSubLevelStars(); },
        [](ButtonCanvas&, int) {});
    t.template property<int>(
        "levelStars", [](const ButtonCanvas& b) { return b.levelStars(); }, [](ButtonCanvas&, int) {});
    t.template property<int>(
        "ballsLeft", [](const ButtonCanvas& b) { return b.ballsLeft(); }, [](ButtonCanvas&, int) {});
    t.template property<float>(
        "loseTimerHolder", [](const ButtonCanvas& b) { return b.loseTimerLeft(); },
        [](ButtonCanvas&, float) {});
    t.method("Play", &ButtonCanvas::Play);
    t.method("Initialize", &ButtonCanvas::Initialize);
    t.method("NextLevel", &ButtonCanvas::NextLevel);
    t.method("WatchAgain", &ButtonCanvas::WatchAgain);
    t.method("Restart", &ButtonCanvas::Restart);
    t.method("Retry", &ButtonCanvas::Retry);
    t.method("PlayLevel", &ButtonCanvas::PlayLevel);
    t.method("RestartAfterMessage", &ButtonCanvas::RestartAfterMessage);
    t.method("AddScore", &ButtonCanvas::AddScore);
    t.method("CanStartCountdown", &ButtonCanvas::CanStartCountdown);
    t.method("ShowContinueAd", &ButtonCanvas::ShowContinueAd);
    t.method("PostAds", static_cast<void (ButtonCanvas::*)(int)>(&ButtonCanvas::PostAds));
    t.method("OpenMenu", &ButtonCanvas::OpenMenu);
    t.method("onCannonSelect", &ButtonCanvas::onCannonSelect);
    t.method("BGColorChange", &ButtonCanvas::BGColorChange);
    t.method("UpdateBG", &ButtonCanvas::UpdateBG);
    t.method("ShowLeaderboardUI", &ButtonCanvas::ShowLeaderboardUI);
}

// ---- Start-up -----------------------------------------------------------------------------------

void ButtonCanvas::start() {
    OpenMenu(0);
    if (!launchApp) {
        CheckAppOpenCount();
        if (launchCount == 2 || launchCount == 5 || launchCount == 8)
            if (auto* rate = platform::RatePrompt::instance()) rate->forceShow();
        launchApp = true;
    }
    onCannonSelect(0);
    player = {};
    if (auto* p = world().findWithTag("Player")) player = p->getComponent<CannonController>();
    if (!player) engine::log::error("ButtonCanvas: no CannonController on an object tagged \"Player\"");
    auto& secure = stores().secure();
    int stored = secure.getInt(keys::LevelSet, 0);
    if (stored < 1) {
        if (secure.hasKey(keys::LevelSet))
            engine::log::warn("ButtonCanvas: the stored 'LevelSet' {} is not a level; level 1 is stored",
                              stored);
        secure.setInt(keys::LevelSet, 1);
        currentLevel = 1;
    } else {
        currentLevel = stored;
    }
    // Only a level already won is played again; anything else plays the stored one.
    if (replayLevel > 0 && replayLevel < currentLevel)
        currentLevel = replayLevel;
    else
        replayLevel = 0;
    score = secure.getInt(keys::Score, 0, counters::kCount);
    subLevelStartScore_ = levelStartScore_ = score;
    if (secure.hasKey(keys::SelectedCannon)) BGColorChange(secure.getInt(keys::SelectedCannon, 1));
    if (adMessageText) adMessageText->gameObject().setActive(false);
    if (playOnStart) {
        playOnStart = false;
        Play();
    }
}

void ButtonCanvas::CheckAppOpenCount() {
    auto& plain = stores().plain();
    launchCount = counters::kCount.add(plain.getInt(keys::TimesLaunched, 0, counters::kCount), 1);
    plain.setInt(keys::TimesLaunched, launchCount);
}

// ---- Stage --------------------------------------------------------------------------------------

void ButtonCanvas::Play() {
    ShowRatePopup();
    OpenMenu(1);
    Initialize();
    if (player) player->start_ = true;
    onPlayButtonClicked.invoke();
}

int ButtonCanvas::templateBalls() const {
    if (!currentPrefab) return 0;
    if (auto* n = currentPrefab->getComponent<NoOfBalls>()) return n->noOfBalls;
    engine::log::error("ButtonCanvas: the template '{}' has no NoOfBalls", currentPrefab->name());
    return 0;
}

void ButtonCanvas::Initialize() {
    subLevelStartScore_ = score;
    if (currentsubLevel == 1) {
        levelStartScore_ = score;
        bestRuns::levelBegan();
    }
    // Building a sub-level again (the pause menu's restart) drops the stars it had earned.
    subLevelStars_.resize(size_t(std::clamp(int(currentsubLevel) - 1, 0, 5)));
    if (currentPrefab) world().destroy(*currentPrefab);
    currentPrefab = {};
    if (bossLevelText) bossLevelText->gameObject().setActive(false);

    const engine::Template* chosen = nullptr;
    if (currentsubLevel == 5) {
        if (bossPrefabs.empty()) {
            engine::log::error("ButtonCanvas: no boss templates in 'bossPrefabs'");
            return;
        }
        chosen = &bossPrefabs[size_t(engine::random::range(0, int(bossPrefabs.size())))];
    } else if (currentLevel == 1 && currentsubLevel <= 4) {
        size_t index = size_t(currentsubLevel - 1);
        if (index >= levelPrefabs.size()) {
            engine::log::error("ButtonCanvas: 'levelPrefabs' has {} templates; sub-level {} needs one more",
                               levelPrefabs.size(), int(currentsubLevel));
            return;
        }
        chosen = &levelPrefabs[index];
    } else {
        if (levelPrefabs.empty()) {
            engine::log::error("ButtonCanvas: no level templates in 'levelPrefabs'");
            return;
        }
        chosen = &levelPrefabs[size_t(engine::random::range(0, int(levelPrefabs.size())))];
    }
    if (!*chosen) {
        engine::log::error("ButtonCanvas: an empty entry in the template lists");
        return;
    }
    // The scene's templates were checked when it loaded; one that still fails (a file changed since,
    // a list set by code) is a configuration error like a missing template.
    std::string error;
    engine::GameObject* made = engine::scene::tryInstantiate(world(), *chosen, nullptr, error);
    if (!made) {
        engine::log::error("ButtonCanvas: sub-level {} cannot be built: {}", int(currentsubLevel), error);
        return;
    }
    currentPrefab = made;
    if (currentsubLevel == 5) {
        if (bossLevelText) bossLevelText->gameObject().setActive(true);
        if (auto* shake = platform::CameraShake::instance()) shake->shakeOnce(3.f, 5.f, 0.5f, 0.8f);
    }

    int n = templateBalls();
    bonusInPlay_ = 0;
    if (player) {
        if (currentLevel == 1 && currentsubLevel == 1) {
            player->NumShoots = n;
        } else {
            const int bonus = stores().secure().getInt(keys::IAPBalls, 0, counters::kCount);
            player->NumShoots = engine::saturatingAdd(bonus, n);
            bonusInPlay_ = bonus;
        }
        player->AddExtraBalls(extraBallsToAdd);
        ballsGranted_ = player->NumShoots;
    }
    extraBallsToAdd = 0;
    if (boomButton)
        boomButton->interactable = stores().secure().getInt(keys::IAPBomb, 0, counters::kCount) > 0;
    // Abilities go on the new sub-level's obstacles once they are all there.
    if (auto* abilities = world().findObjectOfType<AbilityManager>()) abilities->HandleAbilityAtRoundStart();
    initialized = true;
}

void ButtonCanvas::update() {
    if (initialized && player && player->start_) {
        CheckWin();
        CheckLose();
    }
    TextUpdate();
    SubLevelsUpdate();
    BossBannerUpdate();
    // The won run is kept at the end of the win's frame: the button comes up once it is there.
    if (watchAgainButton) {
        const bool show = currentsubLevel > 5 && bestRuns::watchable(currentLevel);
        if (watchAgainButton->gameObject().activeSelf() != show)
            watchAgainButton->gameObject().setActive(show);
    }
}

void ButtonCanvas::CheckWin() {
    currentObstaclesNo = int(world().countWithTag("Obstacles"));
    if (currentObstaclesNo > 0) return;
    // The boss's shots beyond its allowance are paid from the balance like any other sub-level's;
    // only the balls left of the template's own allowance come back as extra balls: the bonus
    // balls left stay in the balance, which the next sub-level grants again.
    if (currentsubLevel <= 5) ScoreSubLevelStars();
    if (player->NumShoots >= 0 && currentsubLevel <= 5) {
        SetIAPBalls();
        if (currentsubLevel <= 4) {
            extraBallsToAdd = player->NumShoots - bonusInPlay_;
            player->NumExtraShoots = 0;
        }
    }
    currentsubLevel += 1;
    initialized = false;
    // A cleared sub-level's points are won: going back now goes back to here.
    subLevelStartScore_ = score;
    if (currentsubLevel > 5) {
        const int points = score - levelStartScore_;
        levelStartScore_ = score;
        player->start_ = false;
        // The level counts as won now, not when NEXT LEVEL is pressed: an app closed on the won
        // view comes back on the next level. The level and the score are one commit.
        // A level played again keeps the level reached; only its best stars may rise.
        levelStars_ = stars::forLevel(subLevelStars_);
        engine::storage::ProtectedStore::Changes won;
        if (replayLevel == 0) won.setInt(keys::LevelSet, counters::kLevel.add(currentLevel, 1));
        won.setInt(keys::Score, score);
        bestStars::keepIfBetter(won, currentLevel, levelStars_);
        stores().secure().commit(won);
        stores().keepLastGoodCopySoon();
        bestRuns::levelWon(currentLevel, levelStars_, points);
        ShowWinCard();
    } else {
        invoke("Initialize", winWait);
    }
}

void ButtonCanvas::CheckLose() {
    if (!player) return;
    if (player->NumShoots <= 0)
        invoke("CanStartCountdown", countdownWait);
    else
        canStartCountDown = false;

    bool loseShown = losePanel && losePanel->isVisible();
    if (currentObstaclesNo < 1 || !canStartCountDown || loseShown) {
        if (loseTimerText) loseTimerText->gameObject().setActive(false);
        if (timerPanel) timerPanel->setActive(false);
        loseTimerHolder = loseTimer;
        return;
    }
    if (timerPanel) timerPanel->setActive(true);
    if (loseTimerText) loseTimerText->gameObject().setActive(true);
    loseTimerHolder -= world().time().deltaTime;
    // Nearest whole second, a half going to the even neighbour.
    int shown = int(std::nearbyint(loseTimerHolder));
    if (loseTimerText) loseTimerText->text = digits(shown);
    if (loseTimerHolder <= 0.f) {
        if (losePanel) losePanel->show();
        if (loseTimerText) loseTimerText->gameObject().setActive(false);
        PostLose();
    }
}

// The balls a sub-level used are those granted less those left; the extra balls of double shots
// are not counted, as the ball counter does not count them.
void ButtonCanvas::ScoreSubLevelStars() {
    const int used = std::max(0, ballsGranted_ - std::max(0, int(player->NumShoots)));
    ballsLeft_ = std::max(0, int(player->NumShoots));
    int earned = 1;
    if (currentPrefab)
        if (auto* n = currentPrefab->getComponent<NoOfBalls>())
            earned = stars::forBalls(used, stars::thresholdsOf(*n));
    subLevelStars_.push_back(earned);
    engine::log::info("ButtonCanvas: sub-level {} cleared with {} balls: {} stars", int(currentsubLevel),
                      used, earned);
}

void ButtonCanvas::CanStartCountdown() {
    canStartCountDown = true;
}

void ButtonCanvas::PostLose() {
    if (hudPanel) hudPanel->hide();
    if (losePanel) losePanel->show();
    SetScore();
    SetIAPBalls();
    auto& secure = stores().secure();
    if (secure.getInt(keys::BestScore, 0, counters::kCount) < score) secure.setInt(keys::BestScore, score);
}

// The template's own balls are spent first, so of the balls left at most the bonus balls granted
// are the balance's; the rest were fired and come out of it. Counted from what this sub-level
// granted, not from the stored balance, which the welcome bonus may have raised in the meantime.
void ButtonCanvas::SetIAPBalls() {
    if (currentLevel == 1 && currentsubLevel == 1) return;
    if (!player) return;
    const int kept = std::clamp(int(player->NumShoots), 0, bonusInPlay_);
    const int spent = bonusInPlay_ - kept;
    bonusInPlay_ = kept;
    if (spent == 0) return;
    auto& secure = stores().secure();
    secure.setInt(keys::IAPBalls, counters::kCount.clamp(
                                      int64_t(secure.getInt(keys::IAPBalls, 0, counters::kCount)) - spent));
}

// The new level was stored when the last one was won. After a level played again, the next one
// is played again too, until it is the level reached.
void ButtonCanvas::LevelUp() {
    currentsubLevel = 1;
    currentLevel = counters::kLevel.add(currentLevel, 1);
    if (replayLevel > 0)
        replayLevel = currentLevel < stores().secure().getInt(keys::LevelSet, 1) ? int(currentLevel) : 0;
    if (player) player->NumExtraShoots = 0;
}

void ButtonCanvas::NextLevel() {
    if (player) player->start_ = true;
    if (winPanel) winPanel->hide();
    LevelUp();
    Initialize();
}

void ButtonCanvas::WatchAgain() {
    if (currentsubLevel > 5 && bestRuns::watchable(currentLevel)) watchAgain::ask(currentLevel);
}

void ButtonCanvas::Restart() {
    if (!playOnStart) replayLevel = 0;
    world().reloadActiveScene();
    OpenMenu(0);
    initialized = false;
    if (player) player->start_ = false;
}

void ButtonCanvas::Retry() {
    playOnStart = true;
    Restart();
}

void ButtonCanvas::PlayLevel(int level) {
    const int reached = stores().secure().getInt(keys::LevelSet, 1, counters::kLevel);
    if (level < 1 || level > reached) {
        engine::log::warn("ButtonCanvas: level {} is not open yet (the level reached is {})", level, reached);
        return;
    }
    replayLevel = level < reached ? level : 0;
    currentLevel = level;
    currentsubLevel = 1;
    if (player) player->NumExtraShoots = 0;
    extraBallsToAdd = 0;
    Play();
}

// The best score follows the score up at once: a player who keeps winning would otherwise see a
// best below his current score until he first loses. A level played again scores nothing.
void ButtonCanvas::AddScore() {
    if (replayLevel > 0) return;
    score = counters::kCount.add(score, 1);
    auto& secure = stores().secure();
    if (secure.getInt(keys::BestScore, 0, counters::kCount) < score) secure.setInt(keys::BestScore, score);
}

void ButtonCanvas::RewindScoreToSubLevelStart() {
    score = subLevelStartScore_;
}

void ButtonCanvas::RewindScoreToLevelStart() {
    score = levelStartScore_;
}

void ButtonCanvas::SetScore() {
    storeScore();
}

// ---- What the stage's neighbours ask of it -------------------------------------------------------

StageControls* controlsOf(engine::GameObject* stageObject) {
    return stageObject ? stageObject->getComponent<ButtonCanvas>() : nullptr;
}

StageControls* stageControlsIn(engine::World& world) {
    return controlsOf(world.findWithTag("ButtonCanvas"));
}

void checkNamesAStage(engine::GameObject* stageObject, const char* owner, const char* field) {
    if (stageObject && !controlsOf(stageObject))
        engine::log::error("{}: '{}' names '{}', which has no ButtonCanvas", owner, field,
                           stageObject->name());
}

bool ButtonCanvas::hudShown() const {
    return hudPanel && hudPanel->isVisible();
}

bool ButtonCanvas::lossShown() const {
    return losePanel && losePanel->isVisible();
}

// The next play starts the level again at sub-level 1.
void ButtonCanvas::backToMenuFromLevelStart() {
    RewindScoreToLevelStart();
    SetScore();
    Restart();
}

void ButtonCanvas::restartSubLevel() {
    RewindScoreToSubLevelStart();
    SetScore();
    // Paused between two sub-levels, the next one is still due by a delayed call; it would build a
    // second template over this one as soon as the clock runs again.
    cancelInvoke("Initialize");
    Initialize();
}

// ---- The continue after a loss ------------------------------------------------------------------

namespace {
// The HUD is hidden on the loss view, and name lookups see active objects only.
engine::GameObject* findBelow(engine::GameObject& o, std::string_view name) {
    for (auto* c : o.children()) {
        if (c->name() == name) return c;
        if (auto* found = findBelow(*c, name)) return found;
    }
    return nullptr;
}
}  // namespace

void ButtonCanvas::ShowContinueAd() {
    if (!pauseButton)
        if (auto* o = findBelow(gameObject(), kPauseButtonName))
            pauseButton = o->getComponent<engine::ui::Button>();
    if (hudPanel) hudPanel->show();
    if (losePanel) losePanel->hide();
    if (pauseButton) pauseButton->interactable = false;
    if (!AdsManager::ShowRewardedVideo()) ShowAdMessage("AD NOT READY");
}

void ButtonCanvas::PostAds(platform::AdShowResult result) {
    switch (result) {
        case platform::AdShowResult::Failed:
            engine::log::error("The ad failed to be shown.");
            ShowAdMessage("AD FAILED");
            break;
        case platform::AdShowResult::Skipped:
            engine::log::info("The ad was skipped before reaching the end.");
            ShowAdMessage("AD SKIPPED");
            break;
        case platform::AdShowResult::Finished:
            engine::log::info("The ad was successfully shown.");
            if (player) player->AddBalls(5);
            ballsGranted_ += 5;  // the balls of a continue count as used when fired, like any other
            if (hudPanel) hudPanel->show();
            if (losePanel) losePanel->hide();
            break;
    }
    if (pauseButton) pauseButton->interactable = true;
}

// A player whose video came to nothing is told why before the game goes back to the menu; the
// cannon stays still meanwhile.
void ButtonCanvas::ShowAdMessage(const std::string& term) {
    if (player) player->start_ = false;
    // The stage stands still behind the message: no countdown over a game that is over.
    if (timerPanel) timerPanel->setActive(false);
    if (loseTimerText) loseTimerText->gameObject().setActive(false);
    if (adMessageText) {
        adMessageText->text = platform::Localization::instance().translate(term);
        adMessageText->gameObject().setActive(true);
    }
    invoke("RestartAfterMessage", messageTime);
}

void ButtonCanvas::RestartAfterMessage() {
    if (adMessageText) adMessageText->gameObject().setActive(false);
    Restart();
}

}  // namespace game
