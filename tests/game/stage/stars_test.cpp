// Stars, the level-won card, RETRY and the cannon screen's "i", on the shipped game scene.
#include <gtest/gtest.h>

#include "engine/ui/AnimatedView.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/shared/NoOfBalls.h"
#include "game/stage/Stars.h"
#include "tests/game/GameFixture.h"

namespace scenetest {

namespace {

// Plays levels on the shipped game scene through taps and button presses, and checks how balls
// spent turn into stars. A sub-level is cleared after a chosen number of shots, the controller
// rates it, and the level's result then shows on the win card and is saved as that level's best.
// Tests of the map and RETRY write the level reached into the store before start(), since the
// launch reads it. Statics such as replayLevel and the score outlive a launch unless they are
// reset.
class Stars : public GameScene {
  protected:
    // The flag is written before the launch so that the first-time bonus, which has a button of
    // its own, does not come between PLAY and the stage.
    void start() {
        stores->secure().setBool("FirstTimeBonus", false);
        launch();
        frames(2);
    }
    // A failed ASSERT leaves only this helper, not the test, so later checks may fail as a result;
    // the path in the message names the first cause. The 20 frames give views time to change.
    void press(const std::string& path) {
        std::string error;
        ASSERT_TRUE(ui::clickButton(obj(path), error)) << path << ": " << error;
        frames(20);
    }
    // Press and release fall in different frames, so each tap is seen as both. The ten frames
    // after it keep the shots apart.
    void fireIntoTheSky(int shots) {
        for (int i = 0; i < shots; ++i) {
            input::current().pointerMove({540.f, 1700.f});
            input::current().pointerPress({540.f, 1700.f});
            frames(1);
            input::current().pointerRelease({540.f, 1700.f});
            frames(10);
        }
    }
    // Fires as many balls as the sub-level in play needs for `stars`, then clears it.
    void clearWith(int stars) {
        auto t = game::stars::thresholdsOf(*canvas().currentPrefab->getComponent<game::NoOfBalls>());
        // Fires the largest number that should still earn the rating, so the limits themselves are
        // tested. With limits of 2 and 4 that would be 2 shots for three stars, 4 for two and 5
        // for one. Pass 1 to 3: any other value fires as for one star and then fails the check
        // below.
        fireIntoTheSky(stars == 3 ? t.three : stars == 2 ? t.two : t.two + 1);
        for (GameObject* b : std::vector<GameObject*>(world->findAllWithTag("Obstacles")))
            b->setTag("Untagged");
        frames(1);
        // The frame before has already moved the controller on, so the message subtracts 1 to name
        // the sub-level just cleared.
        EXPECT_EQ(canvas().lastSubLevelStars(), stars) << "sub-level " << int(canvas().currentsubLevel) - 1;
        // A little longer than the controller's own wait, so the next sub-level is built, or the
        // win card is up, on return.
        seconds(canvas().winWait + 0.2f);
    }
    // One rating per sub-level in order; a whole level needs five.
    void playLevel(const std::vector<int>& stars) {
        for (int s : stars) clearWith(s);
    }
    int litStars() {
        int lit = 0;
        for (auto& s : canvas().winStars) lit += s->colour == canvas().starLit;
        return lit;
    }
    // An object without an animated view counts as not visible instead of stopping the test.
    bool visible(const std::string& path) {
        auto* v = obj(path).getComponent<ui::AnimatedView>();
        return v && v->isVisible();
    }
    std::string textOf(const std::string& path) { return obj(path).getComponent<ui::Text>()->text; }
};

TEST_F(Stars, TheLevelWonCardShowsTheStarsEarnedTheScoreAndTheBallsLeft) {
    // The level's stars are neither its best nor its worst sub-level: 3, 2, 2, 2, 1 holds both a 3
    // and a 1 and gives 2. The averages here are 3, 2 and 1.2, and the last gives 1.
    const struct {
        std::vector<int> subLevels;
        int level;
    } cases[] = {
        {{3, 3, 3, 3, 3}, 3},
        {{3, 2, 2, 2, 1}, 2},
        {{1, 1, 1, 2, 1}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "level stars " << c.level);
        std::filesystem::remove_all(dir / "secure.db");
        game::ButtonCanvas::resetStatics();
        // A folder per case, so the level reached and the best stars of one case cannot reach the
        // next. The old stores are destroyed by the assignment, so the new pointer must be
        // registered before start() uses it.
        stores = std::make_unique<engine::storage::Stores>(dir / std::to_string(c.level));
        engine::storage::setCurrentStores(stores.get());
        start();
        press("Canvas/MainMenu/PlayButton");
        playLevel(c.subLevels);
        ASSERT_TRUE(visible("Canvas/WinPanel"));
        EXPECT_EQ(canvas().levelStars(), c.level);
        EXPECT_EQ(litStars(), c.level);
        EXPECT_EQ(stores->secure().getInt("LevelStars1", 0), c.level);
        EXPECT_EQ(textOf("Canvas/WinPanel/Card/Score"), "SCORE: " + std::to_string(int(ButtonCanvas::score)));
        // The number on the card is what the cannon still holds, read after the win.
        EXPECT_EQ(textOf("Canvas/WinPanel/Card/BallsLeft"),
                  "BALLS LEFT: " + std::to_string(int(cannon().NumShoots)));
    }
}

// The best stars outlive the app, and a worse run of the same level does not lower them; a won
// level played again scores nothing and leaves the level reached where it was.
TEST_F(Stars, TheBestStarsAreKeptAcrossALaunchAndAWorseReplayLowersNothing) {
    start();
    press("Canvas/MainMenu/PlayButton");
    // An average of 2.8, which gives three stars, so one weaker sub-level does not cost the top
    // rating.
    playLevel({3, 3, 3, 3, 2});
    ASSERT_EQ(stores->secure().getInt("LevelStars1", 0), 3);
    const int score = stores->secure().getInt("Score", 0);
    // Stands for a new process: what the checks find after the next launch must have come from the
    // store.
    game::ButtonCanvas::resetStatics();
    stores->plain().setInt("TimesLaunched", 2);  // the third launch: no rating prompt over the stage
    launch();
    frames(2);
    EXPECT_EQ(stores->secure().getInt("LevelSet", 0), 2);
    press("Canvas/MainMenu/LevelsButton");
    // Level 1 lies below the level reached, 2, so the map starts it as a replay and sets
    // replayLevel.
    press("Canvas/LevelMapPanel/Grid/Cell1");
    EXPECT_EQ(ButtonCanvas::replayLevel, 1);
    EXPECT_EQ(int(canvas().currentLevel), 1);
    playLevel({1, 1, 1, 1, 1});
    ASSERT_TRUE(visible("Canvas/WinPanel"));
    EXPECT_EQ(canvas().levelStars(), 1);
    EXPECT_EQ(litStars(), 1) << "the card shows this run's stars";
    EXPECT_EQ(stores->secure().getInt("LevelStars1", 0), 3) << "a worse run lowered the best";
    EXPECT_EQ(stores->secure().getInt("LevelSet", 0), 2) << "a replay moved the level reached";
    EXPECT_EQ(int(ButtonCanvas::score), score) << "a replayed level's blocks counted twice";
    EXPECT_EQ(stores->secure().getInt("Score", 0), score);
    // Its NEXT LEVEL goes on to the level reached, played for real.
    press("Canvas/WinPanel/Card/NextButton");
    EXPECT_EQ(int(canvas().currentLevel), 2);
    EXPECT_EQ(ButtonCanvas::replayLevel, 0);
}

TEST_F(Stars, TheMapShowsEachLevelReachedWithItsBestStarsAndLocksTheNext) {
    stores->secure().setInt("LevelSet", 3);
    stores->secure().setInt("LevelStars1", 2);
    stores->secure().setInt("LevelStars2", 3);
    start();
    press("Canvas/MainMenu/LevelsButton");
    ASSERT_TRUE(visible("Canvas/LevelMapPanel"));
    EXPECT_FALSE(visible("Canvas/MainMenu"));
    const std::string grid = "Canvas/LevelMapPanel/Grid/";
    // A star counts only if it and its parents are active and its colour is plain white, so hidden
    // stars and dimmed ones both count as unlit.
    auto lit = [&](int cell) {
        int n = 0;
        for (int s = 1; s <= 3; ++s) {
            auto& star = obj(grid + "Cell" + std::to_string(cell) + "/Star" + std::to_string(s));
            n += star.activeInHierarchy() && star.getComponent<ui::Image>()->colour == Vec4(1.f);
        }
        return n;
    };
    auto active = [&](const std::string& path) { return obj(grid + path).activeInHierarchy(); };
    EXPECT_EQ(textOf(grid + "Cell1/Number"), "1");
    EXPECT_EQ(lit(1), 2);
    EXPECT_EQ(lit(2), 3);
    // The cell of the level reached carries a marker in place of stars, and the one after it a
    // lock in place of its number.
    EXPECT_TRUE(active("Cell3/Current")) << "the level reached is not marked";
    EXPECT_FALSE(active("Cell3/Star1"));
    EXPECT_FALSE(active("Cell2/Current"));
    EXPECT_TRUE(active("Cell4/Lock"));
    EXPECT_FALSE(active("Cell4/Number"));
    EXPECT_FALSE(active("Cell5")) << "levels past the locked one";
    // The locked level does not start; the level reached plays as PLAY would.
    std::string error;
    // The press itself is refused, and the frames that follow show that nothing starts later
    // either.
    EXPECT_FALSE(ui::clickButton(obj(grid + "Cell4"), error));
    frames(20);
    EXPECT_TRUE(visible("Canvas/LevelMapPanel"));
    EXPECT_FALSE(ButtonCanvas::initialized);
    press(grid + "Cell3");
    EXPECT_FALSE(visible("Canvas/LevelMapPanel"));
    EXPECT_TRUE(visible("Canvas/HUD"));
    EXPECT_TRUE(ButtonCanvas::initialized);
    EXPECT_EQ(int(canvas().currentLevel), 3);
    // Level 3 is the one reached, so choosing it is ordinary play and not a replay.
    EXPECT_EQ(ButtonCanvas::replayLevel, 0);
}

// Past a page of levels the map opens on the page of the level reached and turns back.
TEST_F(Stars, TheMapOpensOnThePageOfTheLevelReached) {
    stores->secure().setInt("LevelSet", 26);
    start();
    press("Canvas/MainMenu/LevelsButton");
    const std::string map = "Canvas/LevelMapPanel/";
    // A page holds 20 levels, so level 26 is on the second, which starts at 21 and has 26 in its
    // sixth cell. The range ends at 27, the one locked level shown, and there is no page after it.
    EXPECT_EQ(textOf(map + "Grid/Cell1/Number"), "21");
    EXPECT_EQ(textOf(map + "Pages"), "21 - 27");
    EXPECT_TRUE(obj(map + "Grid/Cell6/Current").activeInHierarchy());
    EXPECT_FALSE(obj(map + "NextPage").activeInHierarchy());
    press(map + "PreviousPage");
    EXPECT_EQ(textOf(map + "Grid/Cell1/Number"), "1");
    EXPECT_TRUE(obj(map + "Grid/Cell20").activeInHierarchy());
    press(map + "Grid/Cell5");
    EXPECT_EQ(int(canvas().currentLevel), 5);
    // Level 5 is below 26, so it is played as a replay.
    EXPECT_EQ(ButtonCanvas::replayLevel, 5);
}

TEST_F(Stars, RetryStartsTheSameLevelAgainInOnePress) {
    stores->secure().setInt("LevelSet", 3);
    start();
    press("Canvas/MainMenu/PlayButton");
    // Moves on to sub-level 2, so that being back on sub-level 1 after RETRY proves a restart.
    // Level 3 is used because a fall back to the first level would then show.
    clearWith(3);
    fireIntoTheSky(int(cannon().NumShoots));
    // Out of balls, the loss comes after the controller's delay and its countdown; the half second
    // is slack.
    seconds(canvas().countdownWait + canvas().loseTimer + 0.5f);
    ASSERT_TRUE(visible("Canvas/LosePanel"));
    press("Canvas/LosePanel/Card/RetryButton");
    frames(20);
    EXPECT_TRUE(visible("Canvas/HUD"));
    EXPECT_FALSE(visible("Canvas/MainMenu"));
    EXPECT_TRUE(ButtonCanvas::initialized);
    EXPECT_TRUE(cannon().start_);
    EXPECT_EQ(int(canvas().currentLevel), 3);
    EXPECT_EQ(int(canvas().currentsubLevel), 1);
    // One more shot shows that the cannon takes input again after the restart, not just that the
    // HUD is up.
    const int before = cannon().NumShoots;
    fireIntoTheSky(1);
    EXPECT_EQ(int(cannon().NumShoots), before - 1) << "the next tap does not fire";
}

// The "i" opens a cannon's statistics and a second press closes them; they stand clear of the
// cannon's name.
TEST_F(Stars, TheCannonInfoClosesOnASecondPressAndLeavesTheNameInView) {
    start();
    press("Canvas/MainMenu/CannonsButton");
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        const std::string button = "Canvas/CannonPanel/CannonButtons/Cannon" + std::to_string(n);
        press(button + "/Info");
        ASSERT_TRUE(visible(button + "/Stats"));
        // Both rectangles are in screen coordinates, so they can be compared although the objects
        // have different parents.
        const ui::ScreenRect stats = obj(button + "/Stats").getComponent<ui::RectTransform>()->screenRect();
        const ui::ScreenRect name =
            obj("Canvas/CannonPanel/Card/Name").getComponent<ui::RectTransform>()->screenRect();
        // Clear means wholly above or wholly below the name; touching edges pass, and being side
        // by side does not count.
        EXPECT_TRUE(stats.min.y >= name.max.y || stats.max.y <= name.min.y)
            << "the statistics cover the name";
        // Closed again before the next cannon's turn, so each one starts with its statistics
        // hidden.
        press(button + "/Info");
        EXPECT_FALSE(visible(button + "/Stats"));
    }
}

}  // namespace
}  // namespace scenetest
