// The stage's presentation: switching its views, the texts refreshed every frame, the cannon card,
// the colour theme that follows the chosen cannon, and the rating prompt.
#include "game/stage/ButtonCanvas.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/storage/Stores.h"
#include "game/services/LeaderboardManager.h"
#include "game/shared/CounterRanges.h"
#include "game/shared/LocalizationHelper.h"
#include "game/shared/StoredKeys.h"
#include "platform/localization/Localization.h"
#include "platform/rating/RatePrompt.h"

namespace game {

using engine::storage::stores;

// The number picks one view: 0 the menu, 1 to 3 the HUD, 4 the cannon panel. Any other number
// leaves all five hidden, and the win and loss panels are hidden here but not shown here.
void ButtonCanvas::OpenMenu(int i) {
    // Hiding comes first, so the chosen view does not end up beside an earlier one; each reference
    // may be empty.
    for (auto* v : {&hudPanel, &menuPanel, &winPanel, &losePanel, &cannonPanel})
        if (*v) (*v)->hide();
    engine::ui::AnimatedView* show = nullptr;
    if (i == 0)
        show = menuPanel.get();
    else if (i >= 1 && i <= 3)
        show = hudPanel.get();
    else if (i == 4)
        show = cannonPanel.get();
    if (show) show->show();
}

// The best score rises with the score, so this may post on many frames in a row; the game
// services coalesce those reports into one request.
void ButtonCanvas::PostBestScore(int best) {
    // lastScore begins at 0, so a best of 120 kept from an earlier run is posted on the first
    // refresh. After that 120 < 120 fails and nothing is posted until the best rises.
    if (lastScore < best && LeaderboardManager::leaderboardInstance)
        LeaderboardManager::leaderboardInstance->PostScore(best);
    lastScore = best;
}

void ButtonCanvas::ShowLeaderboardUI() {
    if (LeaderboardManager::leaderboardInstance) LeaderboardManager::leaderboardInstance->ShowLeaderboardUI();
}

// Works in two stages: the stored best and level are copied when the store's change count moves,
// then the texts are rebuilt only if a value they show differs from shownTexts_.
void ButtonCanvas::TextUpdate() {
    // The stored values are read again only when the store has changed, whoever changed it.
    auto& secure = stores().secure();
    // storeChangesSeen_ starts at the largest uint64_t, so the first call finds a difference and
    // reads the store.
    if (const uint64_t changes = secure.changes(); changes != storeChangesSeen_) {
        storeChangesSeen_ = changes;
        storedBest_ = secure.getInt(keys::BestScore, 0, counters::kCount);
        storedLevel_ = secure.getInt(keys::LevelSet, 0);
    }
    PostBestScore(storedBest_);
    // The language is part of the comparison because the localized lines must be built again after
    // a switch, even when no number has moved. A new value shown by these texts has to join
    // ShownTexts too, or its text would go stale.
    const ShownTexts now{int(score), int(currentLevel), storedBest_, storedLevel_,
                         platform::Localization::instance().language()};
    if (now == shownTexts_) return;
    shownTexts_ = now;
    if (scoreText) scoreText->text = std::to_string(score);
    if (levelFrom) levelFrom->text = std::to_string(currentLevel);
    if (levelTo) levelTo->text = std::to_string(counters::kLevel.add(currentLevel, 1));
    if (bestScoreText)
        bestScoreText->text =
            LocalizationHelper::LocalizeParameterizedString("Best Score", "score", std::to_string(now.best));
    // This one shows the stored level reached, while levelNoLoseText below shows the level in
    // play. They differ when a won level is replayed: with level 12 reached and level 5 in play,
    // they read 12 and 5.
    if (levelNoText)
        levelNoText->text = LocalizationHelper::LocalizeParameterizedString("LEVEL", "level",
                                                                            std::to_string(now.levelReached));
    if (levelNoLoseText)
        levelNoLoseText->text =
            LocalizationHelper::LocalizeParameterizedString("LEVEL", "level", std::to_string(currentLevel));
    if (scoreLoseText)
        scoreLoseText->text =
            LocalizationHelper::LocalizeParameterizedString("Score", "score", std::to_string(score));
}

// Fills the card from levelStars_, score and ballsLeft_ as they stand at the call, so these must
// be set beforehand; TextUpdate does not refresh the card's texts.
void ButtonCanvas::ShowWinCard() {
    // With levelStars_ at 2, images 0 and 1 are lit and image 2 is not.
    for (size_t i = 0; i < winStars.size(); ++i)
        if (winStars[i]) winStars[i]->colour = int(i) < levelStars_ ? starLit : starUnlit;
    if (winScoreText)
        winScoreText->text =
            LocalizationHelper::LocalizeParameterizedString("Score", "score", std::to_string(score));
    if (winBallsText)
        winBallsText->text = LocalizationHelper::LocalizeParameterizedString("Balls Left", "balls",
                                                                             std::to_string(ballsLeft_));
    if (winPanel) winPanel->show();
}

void ButtonCanvas::SubLevelsUpdate() {
    constexpr float kCurrentScale = 1.35f;
    // With sub-level 3 in play, marks 1 and 2 are yellow, 3 is red and enlarged, 4 and 5 grey. At
    // 6 all five marks count as cleared.
    const int current = currentsubLevel;
    for (size_t i = 0; i < subLevelsImages.size(); ++i) {
        auto& mark = subLevelsImages[i];
        if (!mark) continue;
        const int n = int(i) + 1;
        const bool cleared = n < current, playing = n == current;
        mark->colour = cleared ? yellow : playing ? red : grey;
        const std::string& sprite = cleared ? subLevelWon : subLevel;
        if (!sprite.empty()) mark->sprite = sprite;
        const float k = playing ? kCurrentScale : 1.f;
        // Set on every mark present, not just the one in play, so that the previous one shrinks
        // back to normal size when play moves on.
        mark->transform().setLocalScale({k, k, 1.f});
    }
}

// A count above 5 means the level's five sub-levels are behind the player. This only switches the
// banner off, and the activeSelf test skips the call once it is off.
void ButtonCanvas::BossBannerUpdate() {
    // The banner leaves with the boss; else it would show above the level-won card.
    if (bossLevelText && currentsubLevel > 5 && bossLevelText->gameObject().activeSelf())
        bossLevelText->gameObject().setActive(false);
}

void ButtonCanvas::onCannonSelect(int cannonNum) {
    auto in = [cannonNum](size_t size) { return cannonNum >= 0 && size_t(cannonNum) < size; };
    // A negative number wraps to a huge index here, so n may be used only after in() has accepted
    // cannonNum.
    size_t n = size_t(cannonNum);
    // Each list is checked against its own length, so one that is too short leaves its part of the
    // card unchanged while the others still update. The error below then reports the gap.
    if (cannonTitleText && in(cannonTitles.size())) cannonTitleText->text = cannonTitles[n];
    if (cannonDescriptionText && in(cannonDescriptions.size()))
        cannonDescriptionText->text = cannonDescriptions[n];
    if (cannonImage && in(cannonImages.size())) cannonImage->sprite = cannonImages[n];
    if (!in(cannonTitles.size()) || !in(cannonDescriptions.size()) || !in(cannonImages.size()))
        engine::log::error("ButtonCanvas: no cannon info for index {}", cannonNum);
    // All the unlock buttons go off before the chosen cannon's comes on, so at most one shows. An
    // index without a button leaves none, and that is not logged.
    for (auto& b : unlockButtons)
        if (b) b->setActive(false);
    if (in(unlockButtons.size()) && unlockButtons[n]) unlockButtons[n]->setActive(true);
}

void ButtonCanvas::BGColorChange(int textureSet) {
    auto in = [textureSet](size_t size) { return textureSet >= 0 && size_t(textureSet) < size; };
    size_t t = size_t(textureSet);
    // All three lists must hold the index before anything is touched; otherwise a theme could be
    // half applied, with a new background behind old blocks.
    if (!in(bgs.size()) || !in(obstacleTextures.size()) || !in(cannonBallTextures.size())) {
        engine::log::error("ButtonCanvas: no colour theme {}", textureSet);
        return;
    }
    // The background is found by position: it is the sprite renderer on the main camera's first
    // child. Putting another child before it would leave the background unchanged.
    if (auto* cam = engine::render::Camera::main())
        if (!cam->gameObject().children().empty())
            if (auto* bg =
                    cam->gameObject().children().front()->getComponent<engine::render::SpriteRenderer>())
                bg->sprite = engine::render::findTexture(bgs[t]);
    auto blocks = engine::render::findTexture(obstacleTextures[t]);
    for (auto& m : obstacleMaterials)
        if (m) m->setBaseMap(blocks);
    // Glass shares the block texture; only the ball has a texture list of its own.
    if (glassMaterial) glassMaterial->setBaseMap(blocks);
    if (cannonBallMat) cannonBallMat->setBaseMap(engine::render::findTexture(cannonBallTextures[t]));
}

void ButtonCanvas::UpdateBG() {
    auto& secure = stores().secure();
    // With no cannon stored, the scene keeps the look it was built with. The stored cannon number
    // is used directly as the theme index, so the theme lists must follow the cannons' numbering.
    if (secure.hasKey(keys::SelectedCannon)) BGColorChange(secure.getInt(keys::SelectedCannon, 1));
}

void ButtonCanvas::ShowRatePopup() {
    if (auto* rate = platform::RatePrompt::instance()) {
        // Counted before the check, so the event that led here is already included when the
        // conditions are tested.
        rate->incrementCustomEventCount();
        rate->showIfConditionsMet();
    }
}

}  // namespace game
