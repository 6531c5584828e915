// The pause menu on the shipped game scene: what each of its actions keeps and what it gives back,
// the clock standing still, and the game pausing itself when the window is left.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/core/Random.h"
#include "engine/ui/AnimatedView.h"
#include "engine/ui/Button.h"
#include "game/abilities/AbilityHolder.h"
#include "game/abilities/AbilityManager.h"
#include "game/presentation/PauseMenuExample.h"
#include "game/shared/NoOfBalls.h"
#include "platform/pause/PauseManager.h"
#include "tests/game/GameFixture.h"

using namespace engine;
using game::ButtonCanvas;
using platform::PauseManager;

namespace {

class PauseMenu : public GameFixture {
  protected:
    // The pause state is static and outlives a test, so it is cleared before the fixture sets up
    // and once more after it has torn down. Without both, a test that ends paused would hand its
    // pause to the next one.
    void SetUp() override {
        PauseManager::reset();
        GameFixture::SetUp();
        // The welcome bonus, which holds the cannon until its panel closes, was given long ago.
        stores->secure().setBool("FirstTimeBonus", false);
    }
    void TearDown() override {
        GameFixture::TearDown();
        PauseManager::reset();
    }
    game::PauseMenuExample& menu() { return *obj("Canvas/HUD").getComponent<game::PauseMenuExample>(); }
    // Both halves are needed: the object must be active all the way up the hierarchy and the view
    // itself must say it is visible.
    bool panelShown() {
        auto* v = obj("Canvas/HUD/PausePanel").getComponent<ui::AnimatedView>();
        return v->gameObject().activeInHierarchy() && v->isVisible();
    }
    // A fatal assertion inside a helper leaves only the helper, so a refused press is reported but
    // the calling test runs on.
    void press(const std::string& path) { ASSERT_TRUE(obj(path).getComponent<ui::Button>()->press()); }
    // The sub-level is won without a shot: blocks lose the tag the game looks for, and one frame
    // lets it notice. The loop walks a copy of the list, so taking tags off cannot disturb what is
    // being walked.
    void clearSubLevel() {
        for (GameObject* b : std::vector<GameObject*>(world->findAllWithTag("Obstacles")))
            b->setTag("Untagged");
        frames(1);
    }
    // Plays on from the sub-level in play to the one asked for.
    void playTo(int subLevel) {
        // Each turn wins one sub-level, so playTo(3) from sub-level 1 takes two. The wait is
        // winWait in frames at 60 a second with 5 to spare: 2 seconds would be 125 frames. The
        // assertion leaves the loop if the game drops out of play, when the target would never be
        // reached.
        while (canvas().currentsubLevel < subLevel) {
            clearSubLevel();
            frames(int(canvas().winWait * 60) + 5);
            ASSERT_TRUE(ButtonCanvas::initialized);
        }
    }
    void scorePoints(int n) {
        for (int i = 0; i < n; ++i) canvas().AddScore();
    }
    std::string templateInPlay() { return canvas().currentPrefab ? canvas().currentPrefab->name() : ""; }
    // A missing key reads -1, which keeps it apart from a stored 0.
    int secure(const char* key) { return stores->secure().getInt(key, -1); }
};

}  // namespace

TEST_F(PauseMenu, ThePauseButtonShowsThePanelAndResumeHidesItWithTheClock) {
    canvas().Play();
    frames(30);
    EXPECT_FALSE(panelShown());
    press("Canvas/HUD/PauseButton");
    // Half a second of frames, enough for the panel to finish opening although the scaled clock
    // stands at 0.
    frames(30);
    EXPECT_TRUE(PauseManager::isPaused());
    EXPECT_TRUE(panelShown()) << "the panel runs on real time";
    EXPECT_EQ(world->time().timeScale, 0.f);
    press("Canvas/HUD/PausePanel/Card/ResumeButton");
    frames(30);
    EXPECT_FALSE(PauseManager::isPaused());
    EXPECT_FALSE(panelShown());
    EXPECT_EQ(world->time().timeScale, 1.f);
}

// The level began with 30 points and sub-level 3 with 36: the main menu goes back to the level's
// start, restarting a sub-level to its own, however many times.
TEST_F(PauseMenu, MainMenuKeepsTheLevelAndPutsTheScoreBackToTheLevelsStart) {
    // Both values are stored before launch(), so the new scene finds a level 2 that began with 30
    // points.
    stores->secure().setInt("LevelSet", 2);
    stores->secure().setInt("Score", 30);
    launch();
    frames(2);
    canvas().Play();
    // The score runs 30, 32 here, 36 after the next addition and 41 after the last. Winning by
    // untagging adds no points, which the assertion on 36 confirms. The menu must drop all 11 and
    // store 30 again.
    ButtonCanvas::score += 2;
    playTo(3);
    ButtonCanvas::score += 4;
    ASSERT_EQ(ButtonCanvas::score, 36);
    ButtonCanvas::score += 5;  // points of the attempt left for the menu
    PauseManager::setPaused(true);
    frames(20);
    press("Canvas/HUD/PausePanel/Card/MenuButton");
    frames(30);
    EXPECT_FALSE(PauseManager::isPaused());
    EXPECT_EQ(world->time().timeScale, 1.f) << "the reloaded scene runs at normal speed";
    EXPECT_EQ(secure("Score"), 30);
    EXPECT_EQ(secure("LevelSet"), 2);
    EXPECT_TRUE(obj("Canvas/MainMenu").activeInHierarchy());
    EXPECT_FALSE(ButtonCanvas::initialized);
    // Play after the menu shows what is kept: level 2 again, but from sub-level 1 although
    // sub-level 3 had been reached.
    canvas().Play();
    frames(2);
    EXPECT_EQ(canvas().currentLevel, 2);
    EXPECT_EQ(canvas().currentsubLevel, 1);
    EXPECT_EQ(ButtonCanvas::score, 30);
}

TEST_F(PauseMenu, RestartPutsTheScoreBackToTheSubLevelsStartAndGivesTheAllowanceAndTheBalanceAgain) {
    stores->secure().setInt("IAPBalls", 4);
    canvas().Play();
    scorePoints(3);  // won with sub-level 1
    playTo(2);
    const std::string before = templateInPlay();
    // The cannon starts a sub-level with the template's own allowance on top of the stored balance
    // of 4; an allowance of 7, say, would make 11.
    const int allowance = canvas().currentPrefab->getComponent<game::NoOfBalls>()->noOfBalls;
    ASSERT_EQ(cannon().NumShoots, 4 + allowance);
    // Repeating the restart makes any leak add up. Each round goes from 3 points to 8 and back to
    // 3; if a restart kept the points, the second round would reach 13 and take BestScore with it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        cannon().NumShoots = 2;  // nine fired, bonus balls among them
        cannon().NumExtraShoots = 3;
        scorePoints(5);
        PauseManager::setPaused(true);
        frames(20);
        press("Canvas/HUD/PausePanel/Card/RestartButton");
        frames(2);
        EXPECT_FALSE(PauseManager::isPaused());
        EXPECT_EQ(cannon().NumShoots, 4 + allowance);
        EXPECT_EQ(cannon().NumExtraShoots, 3) << "extra balls still held stay";
        EXPECT_EQ(secure("IAPBalls"), 4) << "the abandoned attempt is not settled";
        EXPECT_EQ(ButtonCanvas::score, 3) << "the layout's points count once";
        EXPECT_EQ(secure("Score"), 3);
        EXPECT_EQ(secure("BestScore"), 8) << "as high as one attempt went, no higher";
        EXPECT_EQ(canvas().currentsubLevel, 2);
        EXPECT_EQ(templateInPlay(), before) << "level 1 plays its templates in order";
    }
}

// The template a restart replaces is removed at the end of the frame, its blocks still tagged until
// then: the ability of the new attempt must go on a block of the new template, on every seed.
TEST_F(PauseMenu, RestartPlacesTheSubLevelsAbilityOnABlockOfTheNewTemplate) {
    for (uint64_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        random::seed(seed);
        // The statics of ButtonCanvas outlive the world, so they are cleared before each launch or
        // one seed's progress would run into the next.
        ButtonCanvas::resetStatics();
        launch();
        frames(2);
        auto* abilities = world->findObjectOfType<game::AbilityManager>();
        ASSERT_NE(abilities, nullptr);
        // The chance has to be set between loading and Play(), because Play() already starts the
        // first sub-level.
        abilities->SpawnChance = 100.f;  // an ability at every sub-level start
        canvas().Play();
        frames(2);
        menu().RestartLevel();
        // The second frame gets past the removal of the old template, so that the count below sees
        // the new attempt's ability alone.
        frames(2);
        std::vector<game::AbilityHolder*> holders = world->findObjectsOfType<game::AbilityHolder>();
        ASSERT_EQ(holders.size(), 1u) << "the new attempt's ability is gone";
        GameObject* carrier = &holders[0]->gameObject();
        bool inTemplate = false;
        // Climbs from the carrier to the root; the block passes if it or one of its ancestors is
        // the template now in play. A block of the replaced template would never meet that
        // pointer.
        for (GameObject* o = carrier; o; o = o->parent()) inTemplate |= o == canvas().currentPrefab.get();
        EXPECT_TRUE(inTemplate) << carrier->path();
        EXPECT_TRUE(carrier->activeInHierarchy());
        EXPECT_TRUE(carrier->compareTag("Obstacles"));
    }
}

TEST_F(PauseMenu, RestartOnLevelTwoAndOnTheBossDrawsANewTemplate) {
    // A fixed seed makes the draws the same on every run. It is set once, so level 1 goes on in
    // the sequence where level 2 stopped.
    random::seed(7);
    for (int level : {2, 1}) {
        stores->secure().setInt("LevelSet", level);
        ButtonCanvas::resetStatics();
        launch();
        frames(2);
        canvas().Play();
        // Level 1 plays its ordinary templates in order, so only its boss, sub-level 5, has
        // anything to draw.
        if (level == 1) playTo(5);
        std::set<std::string> drawn{templateInPlay()};
        // The first template and twelve restarts make 13 draws, and the set folds repeats
        // together: at least three different names must remain.
        for (int i = 0; i < 12; ++i) {
            menu().RestartLevel();
            frames(2);
            drawn.insert(templateInPlay());
        }
        EXPECT_GE(drawn.size(), 3u) << (level == 1 ? "the boss" : "level 2, sub-level 1");
    }
}

TEST_F(PauseMenu, RestartWhileTheNextSubLevelIsDueBuildsOnlyOne) {
    canvas().Play();
    frames(2);
    clearSubLevel();  // sub-level 2 is due after winWait
    PauseManager::setPaused(true);
    menu().RestartLevel();
    frames(2);
    GameObject* built = canvas().currentPrefab.get();
    ASSERT_NE(built, nullptr);
    // Runs half a second beyond winWait, so a build still pending from the win would have happened
    // by now and replaced the object compared below.
    frames(int(canvas().winWait * 60) + 30);
    EXPECT_EQ(canvas().currentPrefab.get(), built) << "the delayed build came on top of the restart";
    // Sub-level 1 was already won when the restart came, so the restart builds the one that was
    // due and does not go back.
    EXPECT_EQ(canvas().currentsubLevel, 2);
}

TEST_F(PauseMenu, TheLossCountdownStandsStillWhilePaused) {
    canvas().Play();
    frames(2);
    cannon().NumShoots = 0;
    // The countdown starts only after countdownWait with an empty cannon; the extra second makes
    // sure it has begun to run down.
    seconds(canvas().countdownWait + 1.f);
    const float left = canvas().loseTimerLeft();
    ASSERT_LT(left, canvas().loseTimer) << "the countdown runs";
    PauseManager::setPaused(true);
    seconds(10.f);
    EXPECT_FLOAT_EQ(canvas().loseTimerLeft(), left);
    EXPECT_FALSE(obj("Canvas/LosePanel").activeInHierarchy());
    PauseManager::setPaused(false);
    seconds(1.f);
    // The tolerance of 0.05 seconds is three frames at 60 a second.
    EXPECT_NEAR(canvas().loseTimerLeft(), left - 1.f, 0.05f);
}

TEST_F(PauseMenu, LeavingTheWindowInPlayPausesUntilThePlayerResumes) {
    world->setApplicationFocus(false);
    EXPECT_FALSE(PauseManager::isPaused()) << "the main menu has nothing to freeze";
    world->setApplicationFocus(true);

    canvas().Play();
    frames(30);
    world->setApplicationFocus(false);
    frames(30);
    // Getting the window back must not resume by itself: the pause has to last through these
    // frames until ResumeGame() is called.
    world->setApplicationFocus(true);
    frames(30);
    EXPECT_TRUE(PauseManager::isPaused());
    EXPECT_TRUE(panelShown());
    menu().ResumeGame();
    EXPECT_FALSE(PauseManager::isPaused());
}
