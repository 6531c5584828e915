// The stage controller over a small scene: sub-levels, balls, win and loss, texts and views.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/storage/Stores.h"
#include "engine/ui/Automation.h"
#include "game/cannon/CannonController.h"
#include "game/shared/LocalizationHelper.h"
#include "game/stage/ButtonCanvas.h"
#include "platform/camera/CameraShake.h"
#include "platform/localization/Localization.h"
#include "platform/rating/RatePrompt.h"
#include "tests/game/GameTestSupport.h"

using namespace engine;
using game::ButtonCanvas;
using game::CannonController;

namespace {

// Drives the stage controller frame by frame over a small test scene and reads back what it left
// in the stores, the views and the cannon. A test writes the saved values it needs, calls
// launch(), presses Play through bc(), and clears sub-levels by untagging their obstacles and
// running a frame. Statics of ButtonCanvas and CannonController outlive the world, so SetUp()
// resets them; a launch() without that reset stands for a scene reload, one after it for a new
// process. The stores stay open across launches within a test, which is how saved progress is
// checked.
class Stage : public ::testing::Test {
  protected:
    // The localization service is touched while the asset root is the game's own folder. SetUp()
    // then moves the root to the test data, so this step has to run before it.
    static void SetUpTestSuite() {
        assets::setRoot(TUMBRELIX_ASSET_DIR);
        platform::Localization::instance();  // the game's terms
    }
    // The folder is emptied before the stores open, so a run that broke off cannot leave old
    // values behind. The language is set each time because the service is shared by the whole
    // process and one test switches it to French.
    void SetUp() override {
        dir = gametest::scratchDir("stage");
        std::filesystem::remove_all(dir);
        openStores();
        platform::Localization::instance().setLanguage("English");
        assets::setRoot(std::filesystem::path(TUMBRELIX_TEST_DATA) / "data");
        ButtonCanvas::resetStatics();
        CannonController::resetStatics();
    }
    // The world is destroyed while the stores still exist, and the folder goes last, once the
    // stores have been released.
    void TearDown() override {
        world.reset();
        stores.reset();
        std::filesystem::remove_all(dir);
    }
    // setCurrentStores() gets a plain pointer; the fixture keeps ownership, so the registration
    // must be renewed whenever the object is replaced.
    void openStores() {
        stores = std::make_unique<storage::Stores>(dir);
        storage::setCurrentStores(stores.get());
    }
    // A fresh scene, as after a launch (statics kept unless reset).
    void launch() {
        // Resetting first ends the old world before the new one is built. Assignment alone would
        // construct the second world while the first still lives.
        world.reset();
        world = std::make_unique<World>();
        world->loadScene("stage");
        // One frame runs here, so tests look at the scene after its first update.
        frame();
    }
    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) world->frame(1.f / 60);
    }
    // Rounds to the nearest frame: 1.1 s is 66 frames. Without the half, a product just under a
    // whole number would lose a frame in the cast.
    void seconds(float s) { frame(int(s * 60 + 0.5f)); }
    // Looked up on each call, so it still finds the right controller after launch() or Restart()
    // replaced the scene. Don't keep the reference across a reload; a world with a loaded scene is
    // required.
    ButtonCanvas& bc() { return *world->findWithTag("ButtonCanvas")->getComponent<ButtonCanvas>(); }
    CannonController& cannon() { return *ButtonCanvas::player; }
    ui::AnimatedView& view(const char* name) {
        return *obj(std::string("Canvas/") + name)->getComponent<ui::AnimatedView>();
    }
    std::string text(const char* path) {
        return obj(std::string("Canvas/") + path)->getComponent<ui::Text>()->text;
    }
    // Must find inactive objects too, because tests ask hidden ones such as the timer for
    // activeSelf(). A missing path is recorded as a failure but null is still returned, and view()
    // and text() dereference it, so pass paths that exist.
    GameObject* obj(const std::string& path) {
        GameObject* o = ui::findAnyObject(*world, path);
        EXPECT_NE(o, nullptr) << path;
        return o;
    }
    // Knocks every obstacle of the current sub-level off, as removal zones do.
    void clearObstacles() {
        // The list is copied first because changing a tag changes what the world finds under it.
        // The controller reacts in the next frame, so callers run frame() before they check.
        for (auto* o : std::vector<GameObject*>(world->findAllWithTag("Obstacles"))) o->setTag("Untagged");
    }
    storage::ProtectedStore& secure() { return stores->secure(); }

    // Members are destroyed in reverse order, so world, declared last, goes before stores.
    std::filesystem::path dir;
    std::unique_ptr<storage::Stores> stores;
    std::unique_ptr<World> world;
};

}  // namespace

TEST_F(Stage, FirstRunOnAnEmptyStore) {
    launch();
    // The fallback 0 differs from the expected 1, so this passes only if the launch really wrote
    // the level. The other reads with fallback 0 and a nonzero expectation work the same way.
    EXPECT_EQ(secure().getInt("LevelSet", 0), 1);
    EXPECT_EQ(bc().currentLevel, 1);
    EXPECT_EQ(ButtonCanvas::score, 0);
    EXPECT_EQ(stores->plain().getInt("TimesLaunched", 0), 1);
    EXPECT_TRUE(view("Menu").isVisible());
    EXPECT_FALSE(view("HUD").isVisible());
    EXPECT_EQ(secure().getInt("SelectedCannon", 0), 1);  // the cannon repaired the selection
    EXPECT_TRUE(obj("Cannon/Model1")->activeSelf());
    EXPECT_FALSE(obj("Cannon/Model0")->activeSelf());
    // Loading shows the menu but builds no sub-level; that waits for Play().
    EXPECT_FALSE(ButtonCanvas::initialized);

    bc().Play();
    frame();
    EXPECT_TRUE(ButtonCanvas::initialized);
    EXPECT_TRUE(cannon().start_);
    EXPECT_TRUE(view("HUD").isVisible());
    EXPECT_FALSE(view("Menu").isVisible());
    EXPECT_EQ(cannon().NumShoots, 3);  // the first template's allowance
    EXPECT_EQ(bc().currentObstaclesNo, 2);
    // The empty store holds no bombs. The next test stores two and finds the same button enabled.
    EXPECT_FALSE(obj("Canvas/HUD/Bomb")->getComponent<ui::Button>()->interactable);
}

TEST_F(Stage, BallsPerSubLevelCarriedExtrasAndTheSettledBalance) {
    secure().setInt("IAPBalls", 10);
    secure().setInt("IAPBomb", 2);
    launch();
    bc().Play();
    EXPECT_EQ(cannon().NumShoots, 3);  // level 1, sub-level 1: no bonus balls
    EXPECT_TRUE(obj("Canvas/HUD/Bomb")->getComponent<ui::Button>()->interactable);
    // The allowance is 3, so this shot leaves 2, the number expected as extras at the end.
    cannon().BallsReduce();  // one shot: 2 left
    clearObstacles();
    frame();
    EXPECT_EQ(bc().currentsubLevel, 2);
    EXPECT_FALSE(ButtonCanvas::initialized);
    EXPECT_EQ(secure().getInt("IAPBalls", 0), 10);  // sub-level 1 settles nothing
    // Nothing is built during the wait after a cleared sub-level; 1.1 s outlasts it, and the next
    // template is then in place.
    seconds(1.1f);                                  // winWait
    EXPECT_TRUE(ButtonCanvas::initialized);
    // The balance of 10 plus sub-level 2's allowance of 4. The 2 balls saved from sub-level 1 are
    // counted in NumExtraShoots, not added here.
    EXPECT_EQ(cannon().NumShoots, 10 + 4);
    EXPECT_EQ(cannon().NumExtraShoots, 2);
}

// Sub-level 2 grants its allowance of 4 and the balance; the template's balls are spent first, only
// what is left of them is carried into sub-level 3 (allowance 5), and shots beyond the allowance
// come out of the balance.
TEST_F(Stage, OnlyTheAllowanceLeftIsCarriedAndShotsBeyondItArePaidFromTheBalance) {
    // balanceAfter is balance less the shots beyond 4, and carried is what is left of the 4, never
    // below zero. With balance 10, 5 shots give 9 and 0, 14 shots give 0 and 0, and 1 shot gives
    // 10 and 3. The case of 100 shows that a large balance is not carried along: 2 shots leave 2.
    struct Case {
        int balance, shots;
        int balanceAfter, carried;
    };
    const Case cases[] = {
        {10, 1, 10, 3}, {10, 4, 10, 0}, {10, 5, 9, 0},    {10, 14, 0, 0},
        {0, 1, 0, 3},   {0, 4, 0, 0},   {100, 2, 100, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "balance " << c.balance << ", shots " << c.shots);
        // All cases share one store. Resetting the statics and rewriting the balance before
        // launch() makes each case start from its own numbers; the level stays 1, as no case wins
        // it.
        ButtonCanvas::resetStatics();
        secure().setInt("IAPBalls", c.balance);
        launch();
        bc().Play();
        // Sub-level 1 is cleared without a shot. Its 3 spare balls do not pile up: one shot in
        // sub-level 2 still leaves 3 carried, not 6.
        clearObstacles();
        frame();
        seconds(1.1f);
        ASSERT_EQ(bc().currentsubLevel, 2);
        ASSERT_EQ(cannon().NumShoots, c.balance + 4);
        for (int i = 0; i < c.shots; ++i) cannon().BallsReduce();
        clearObstacles();
        frame();
        // The balance is settled in the frame that sees the obstacles gone, before the wait for
        // the next sub-level.
        EXPECT_EQ(secure().getInt("IAPBalls", 0), c.balanceAfter);
        seconds(1.1f);
        // Sub-level 3 grants its own 5 on top of the settled balance, again without the carried
        // balls.
        EXPECT_EQ(cannon().NumShoots, c.balanceAfter + 5);
        EXPECT_EQ(cannon().NumExtraShoots, c.carried);
    }
}

TEST_F(Stage, TheBossPaysItsShotsBeyondTheAllowanceFromTheBalanceToo) {
    secure().setInt("IAPBalls", 20);
    launch();
    bc().Play();
    // Four clears lead from sub-level 1 to the boss. No ball is fired on the way, so the balance
    // is still 20 when the boss adds its 7.
    for (int s = 1; s <= 4; ++s) {
        clearObstacles();
        frame();
        seconds(1.1f);
    }
    ASSERT_EQ(bc().currentsubLevel, 5);
    ASSERT_EQ(cannon().NumShoots, 20 + 7);
    for (int i = 0; i < 10; ++i) cannon().BallsReduce();  // three beyond the boss's 7
    clearObstacles();
    frame();
    EXPECT_TRUE(view("Win").isVisible());
    // Ten shots less the allowance of 7 leaves 3 to pay, so 20 becomes 17, in the same frame that
    // shows the win view.
    EXPECT_EQ(secure().getInt("IAPBalls", 0), 17);
}

TEST_F(Stage, BossSubLevelThenLevelWonAndNextLevel) {
    launch();
    bc().Play();
    for (int s = 1; s <= 4; ++s) {
        clearObstacles();
        frame();
        seconds(1.1f);
    }
    EXPECT_EQ(bc().currentsubLevel, 5);
    // The fifth sub-level is built from the boss list instead of the level list.
    EXPECT_EQ(bc().currentPrefab->name(), "Boss1");
    EXPECT_TRUE(obj("Canvas/HUD/Boss")->activeSelf());
    EXPECT_EQ(cannon().NumShoots, 7);
    // The shake is looked for one frame after the boss was built and the HUD badge checked.
    frame();
    EXPECT_GT(platform::CameraShake::instance()->activeShakes(), 0);

    // Set before the clear, so the winning frame has a score to store; the store is checked before
    // NextLevel() is called.
    ButtonCanvas::score = 12;
    clearObstacles();
    frame();
    // The counter runs one past the boss, and the cannon stops taking part until the next level
    // starts.
    EXPECT_EQ(bc().currentsubLevel, 6);
    EXPECT_FALSE(cannon().start_);
    EXPECT_TRUE(view("Win").isVisible());
    EXPECT_EQ(secure().getInt("Score", 0), 12);
    // Longer than the wait between sub-levels, so a sub-level built by mistake after the win would
    // show up here.
    seconds(2.f);
    EXPECT_FALSE(ButtonCanvas::initialized);  // nothing more is built

    // Given a nonzero value so that the reset by NextLevel() can be seen: extras do not pass from
    // one level to the next.
    cannon().NumExtraShoots = 4;
    bc().NextLevel();
    EXPECT_EQ(secure().getInt("LevelSet", 0), 2);
    EXPECT_EQ(bc().currentLevel, 2);
    EXPECT_EQ(bc().currentsubLevel, 1);
    EXPECT_EQ(cannon().NumExtraShoots, 0);
    EXPECT_TRUE(cannon().start_);
    EXPECT_TRUE(ButtonCanvas::initialized);
    EXPECT_FALSE(view("Win").isVisible());
    // The HUD texts are read after a frame, which brings them up to the new level.
    frame();
    EXPECT_EQ(text("HUD/From"), "2");
    EXPECT_EQ(text("HUD/To"), "3");
}

TEST_F(Stage, TheBestScoreRisesAsSoonAsTheScorePassesIt) {
    secure().setInt("Score", 4);
    secure().setInt("BestScore", 5);
    launch();
    bc().Play();
    // Each call is worth one point: 4 becomes 5, which only equals the best, then 6 and 7, which
    // pass it. The best is written at once, without waiting for a win or a loss.
    bc().AddScore();
    EXPECT_EQ(secure().getInt("BestScore", 0), 5);  // 5 is not passed yet
    bc().AddScore();
    bc().AddScore();
    EXPECT_EQ(secure().getInt("BestScore", 0), 7);
    clearObstacles();
    frame();  // a won sub-level loses nothing of it
    EXPECT_EQ(secure().getInt("BestScore", 0), 7);
    EXPECT_EQ(text("Menu/Best"), "BEST: 7");
}

TEST_F(Stage, CountdownTimingPauseAndTheWinCheckFirst) {
    secure().setInt("BestScore", 3);
    secure().setInt("IAPBalls", 4);
    launch();
    bc().Play();
    // Empties the cannon directly instead of firing, so no ball in flight can touch the obstacles.
    cannon().NumShoots = 0;
    // The two waits bracket the delay before the countdown: not started after 1.9 s, started after
    // 2.1 s.
    seconds(1.9f);
    EXPECT_FALSE(ButtonCanvas::canStartCountDown);
    EXPECT_FALSE(obj("Canvas/HUD/Timer")->activeSelf());
    seconds(0.2f);
    EXPECT_TRUE(ButtonCanvas::canStartCountDown);
    frame();
    EXPECT_TRUE(obj("Canvas/HUD/Timer")->activeSelf());
    EXPECT_EQ(text("HUD/Timer/Count"), "5");

    world->setTimeScale(0.f);  // paused: the countdown stands still
    // Taken while paused. Three seconds of frames at time scale 0 must leave it as it was, which
    // shows the countdown follows scaled time.
    float held = bc().loseTimerLeft();
    seconds(3.f);
    EXPECT_FLOAT_EQ(bc().loseTimerLeft(), held);
    world->setTimeScale(1.f);

    seconds(2.5f);
    EXPECT_EQ(text("HUD/Timer/Count"), "2");  // 2.5 left: a half goes to the even neighbour
    // Higher than the stored best of 3, so the loss has to write both the score and the best.
    ButtonCanvas::score = 8;
    // With the 2.5 s before it this makes 5.1 s, just past the countdown of 5.
    seconds(2.6f);
    EXPECT_TRUE(view("Lose").isVisible());
    EXPECT_FALSE(view("HUD").isVisible());
    EXPECT_EQ(secure().getInt("Score", 0), 8);
    EXPECT_EQ(secure().getInt("BestScore", 0), 8);
    EXPECT_EQ(secure().getInt("IAPBalls", 0), 4);  // level 1, sub-level 1 settles nothing
    EXPECT_FALSE(obj("Canvas/HUD/Timer")->activeSelf());

    // An obstacle that still leaves with the loss view up clears the sub-level.
    clearObstacles();
    frame();
    EXPECT_EQ(bc().currentsubLevel, 2);
}

TEST_F(Stage, TheLastObstacleLeavingDuringTheCountdownClearsTheSubLevel) {
    launch();
    bc().Play();
    cannon().NumShoots = 0;
    // Past the delay of about 2 s but well inside the 5 s countdown, so the timer is showing and
    // the loss has not come.
    seconds(3.f);
    EXPECT_TRUE(obj("Canvas/HUD/Timer")->activeSelf());
    clearObstacles();
    frame();
    EXPECT_EQ(bc().currentsubLevel, 2);
    EXPECT_FALSE(view("Lose").isVisible());
    // Longer than anything left of the old countdown. If clearing the sub-level did not stop it,
    // the loss view would open here.
    seconds(6.f);
    EXPECT_FALSE(view("Lose").isVisible());
}

TEST_F(Stage, RestartReloadsAndReadsTheStoreAgain) {
    secure().setInt("Score", 20);
    secure().setInt("LevelSet", 3);
    launch();
    EXPECT_EQ(ButtonCanvas::score, 20);
    EXPECT_EQ(bc().currentLevel, 3);
    bc().Play();
    bc().AddScore();
    bc().AddScore();
    EXPECT_EQ(ButtonCanvas::score, 22);
    // The sub-level is given up at once, but the old scene stays until the end of the frame. The
    // second frame() below is the first of the reloaded scene.
    bc().Restart();
    EXPECT_FALSE(ButtonCanvas::initialized);
    frame();  // the reload happens at the end of the frame
    frame();
    // AddScore() raised the value in memory to 22 without storing the score, so the reload reads
    // 20 again.
    EXPECT_EQ(ButtonCanvas::score, 20);  // points after the last store are gone
    EXPECT_EQ(bc().currentsubLevel, 1);
    EXPECT_FALSE(cannon().start_);
    EXPECT_TRUE(view("Menu").isVisible());
    EXPECT_EQ(stores->plain().getInt("TimesLaunched", 0), 1);  // a reload is not a launch
}

TEST_F(Stage, ATemplateListThatIsTooShortLogsAndBuildsNothing) {
    launch();
    // Shortened after the load, because the scene check refuses fewer than 4 level templates.
    // Sub-levels 1 and 2 still have one; the third does not.
    bc().levelPrefabs.resize(2);
    std::vector<std::string> errors;
    // The sink holds a reference to the local list, so it must be taken out before the test ends.
    // That is done ahead of the assertions, as a failed ASSERT returns at once.
    log::setSink([&](LogLevel l, std::string_view s) {
        if (l == LogLevel::Error) errors.emplace_back(s);
    });
    bc().Play();
    for (int s = 1; s <= 2; ++s) {
        clearObstacles();
        frame();
        seconds(1.1f);
    }
    log::setSink(nullptr);
    EXPECT_EQ(bc().currentsubLevel, 3);
    EXPECT_FALSE(ButtonCanvas::initialized);
    EXPECT_FALSE(bc().currentPrefab);
    // Exactly one entry: the failed build is reported once, not again in each later frame.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("levelPrefabs"), std::string::npos);
}

// The stage scene with one of its template lists replaced: each must stop the load, saying which
// scene, object and field, and for a bad template which of its files and fields.
TEST_F(Stage, BadTemplateListsStopTheSceneLoad) {
    // label names the scene file written for the case, field is the list to replace, list is its
    // new JSON text, and mustSay holds pieces the error message must contain.
    struct Case {
        const char* label;
        const char* field;
        const char* list;
        std::vector<std::string> mustSay;
    };
    const std::vector<std::string> where = {"object 'Canvas'", "component 'ButtonCanvas'"};
    // The cases fail at different stages. "wraps" holds 1000000000000, which does not fit a 32-bit
    // integer and would turn into another number if narrowed before the range check. "huge" holds
    // 1e400, beyond the largest double, so its message gives a line of the file instead of a
    // field. The last three are faults of the list itself: too few entries, or a null among them.
    const Case cases[] = {
        {"five",
         "levelPrefabs",
         R"(["bad/five", "level2", "level3", "level4"])",
         {"field 'levelPrefabs[0]'", "bad template 'bad/five'", "templates/bad/five.json: object 'Five'",
          "component 'NoOfBalls': field 'noOfBalls'",
          "expected a whole number from 1 to 1000, found \"five\""}},
        {"fraction",
         "levelPrefabs",
         R"(["level1", "bad/fraction", "level3", "level4"])",
         {"field 'levelPrefabs[1]'", "templates/bad/fraction.json", "from 1 to 1000, found 2.5"}},
        {"wraps",
         "levelPrefabs",
         R"(["level1", "level2", "bad/wraps", "level4"])",
         {"field 'levelPrefabs[2]'", "field 'noOfBalls'", "from 1 to 1000, found 1000000000000"}},
        {"negative",
         "bossPrefabs",
         R"(["bad/negative"])",
         {"field 'bossPrefabs[0]'", "field 'noOfBalls'", "from 1 to 1000, found -5"}},
        {"huge",
         "levelPrefabs",
         R"(["level1", "level2", "level3", "level4", "bad/huge"])",
         {"field 'levelPrefabs[4]'", "templates/bad/huge.json", "line 2", "1e400 is out of range"}},
        {"self",
         "bossPrefabs",
         R"(["boss1", "bad/self"])",
         {"field 'bossPrefabs[1]'", "template 'bad/self' contains itself"}},
        {"noballs",
         "levelPrefabs",
         R"(["level1", "level2", "level3", "bad/noballs"])",
         {"field 'levelPrefabs[3]'", "template 'bad/noballs' has no NoOfBalls"}},
        {"fewlevels",
         "levelPrefabs",
         R"([])",
         {"field 'levelPrefabs'", "expected at least 4 level templates, found 0"}},
        {"noboss",
         "bossPrefabs",
         R"([])",
         {"field 'bossPrefabs'", "expected at least 1 boss template, found 0"}},
        {"hole",
         "levelPrefabs",
         R"(["level1", null, "level3", "level4"])",
         {"field 'levelPrefabs[1]'", "expected one of the level templates, found null"}},
    };
    std::ifstream in(std::filesystem::path(TUMBRELIX_TEST_DATA) / "data/scenes/stage.json");
    const Json base = Json::parse(in);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh copy for each case, so one bad list does not stay in the document for the next.
        Json doc = base;
        for (auto& o : doc["objects"])
            if (o["name"] == "Canvas")
                for (auto& comp : o["components"])
                    if (comp["type"] == "ButtonCanvas") comp[c.field] = Json::parse(c.list);
        auto file = dir / (std::string("stage-") + c.label + ".json");
        // The stream is a temporary, destroyed at the semicolon, so the file is flushed and closed
        // before loadScene() reads it.
        std::ofstream(file) << doc.dump(1);
        world = std::make_unique<World>();
        // The load has to throw LoadError. Coming through without one is a failure, and another
        // exception type is not caught here, so it fails the test as well.
        try {
            world->loadScene(file.string());
            ADD_FAILURE() << "loaded " << c.label;
        } catch (const LoadError& e) {
            std::string msg = e.what();
            for (auto& s : where) EXPECT_NE(msg.find(s), std::string::npos) << msg << " lacks " << s;
            for (auto& s : c.mustSay) EXPECT_NE(msg.find(s), std::string::npos) << msg << " lacks " << s;
        }
        // A refused scene leaves no controller behind in the world.
        EXPECT_EQ(world->findWithTag("ButtonCanvas"), nullptr);
    }
}

// A template the scene's check did not see (set by code here) fails when play builds it: the
// error goes to the log, the stage stays empty and the game goes on.
TEST_F(Stage, ATemplateThatFailsInPlayIsLoggedAndTheGameGoesOn) {
    Json deep = {{"name", "Deep"}, {"components", Json::array({{{"type", "NoOfBalls"}, {"noOfBalls", 3}}})}};
    // Points at the innermost object so far. Each round gives it one child and steps down into
    // that child, so the result is a single chain 5000 deep, far over the limit of 256 named in
    // the expected message.
    Json* at = &deep;
    for (int i = 0; i < 5000; ++i) {
        (*at)["children"] = Json::array({Json{{"name", "N"}}});
        at = &(*at)["children"][0];
    }
    struct Case {
        const char* label;
        Template tpl;
        std::vector<std::string> mustSay;
    };
    // loadTemplate() hands these bad templates back without an error; the fault comes out when the
    // stage builds them. The deep one has no file and is made in memory, and deep is moved from
    // after that.
    const Case cases[] = {
        {"five",
         assets::loadTemplate("bad/five"),
         {"sub-level 1", "templates/bad/five.json: object 'Five': component 'NoOfBalls': field 'noOfBalls'",
          "found \"five\""}},
        {"fraction", assets::loadTemplate("bad/fraction"), {"field 'noOfBalls'", "found 2.5"}},
        {"self", assets::loadTemplate("bad/self"), {"templates/bad/self.json", "contains itself"}},
        {"deep",
         Template{"bad/deep", std::make_shared<const Json>(std::move(deep))},
         {"templates/bad/deep.json", "objects nested more than 256 deep"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ButtonCanvas::resetStatics();
        launch();
        // Slot 0 is the template of sub-level 1, the first one Play() builds.
        bc().levelPrefabs[0] = c.tpl;
        int ballsBefore = cannon().NumShoots;
        std::vector<std::string> errors;
        log::setSink([&](LogLevel l, std::string_view s) {
            if (l == LogLevel::Error) errors.emplace_back(s);
        });
        bc().Play();
        // Half a second of frames after the failure. Together with the check for a single error it
        // shows the build is not retried each frame.
        frame(30);
        log::setSink(nullptr);
        EXPECT_FALSE(ButtonCanvas::initialized);
        EXPECT_FALSE(bc().currentPrefab);
        EXPECT_EQ(cannon().NumShoots, ballsBefore);  // none granted
        // Nothing half-built may remain, or its obstacles would be counted.
        EXPECT_EQ(world->countWithTag("Obstacles"), 0u);
        ASSERT_EQ(errors.size(), 1u);
        for (auto& s : c.mustSay)
            EXPECT_NE(errors[0].find(s), std::string::npos) << errors[0] << " lacks " << s;
        // Still running: a good template builds the sub-level.
        bc().levelPrefabs[0] = assets::loadTemplate("level1");
        // Called directly because Play() has already run. The 3 balls are the same as on a normal
        // start, so the failed attempt left nothing in the count.
        bc().Initialize();
        EXPECT_TRUE(ButtonCanvas::initialized);
        EXPECT_EQ(cannon().NumShoots, 3);
    }
}

TEST_F(Stage, OpenMenuIndices) {
    launch();
    struct Case {
        int index;
        const char* shown;
    };
    // Indices 1, 2 and 3 all lead to the HUD. 6 and -1 match no view and hide the one that was
    // open, so they come after a case that shows one.
    for (const Case& c : {Case{0, "Menu"}, Case{1, "HUD"}, Case{2, "HUD"}, Case{3, "HUD"}, Case{4, "Cannons"},
                          Case{6, nullptr}, Case{-1, nullptr}}) {
        bc().OpenMenu(c.index);
        // All five views are checked, so a view left open beside the right one fails too. The null
        // test on shown comes first because a std::string cannot be made from a null pointer.
        for (const char* v : {"Menu", "HUD", "Win", "Lose", "Cannons"})
            EXPECT_EQ(view(v).isVisible(), c.shown && std::string(c.shown) == v) << c.index << " " << v;
        seconds(0.5f);
    }
}

TEST_F(Stage, LaunchesTwoFiveAndEightForceTheRatePrompt) {
    // The clock stands still, so a prompt that appears must come from the launch count.
    platform::RatePrompt::clock = [] { return int64_t(1000); };  // never a day: only forced shows
    for (int launchNo = 1; launchNo <= 9; ++launchNo) {
        // The count goes up only after the statics are reset. Restart() below leaves them alone,
        // so the stored number stays at launchNo.
        ButtonCanvas::resetStatics();  // a new process
        launch();
        EXPECT_EQ(bc().launchCount, launchNo);
        bool forced = launchNo == 2 || launchNo == 5 || launchNo == 8;
        EXPECT_EQ(platform::RatePrompt::instance()->showing(), forced) << "launch " << launchNo;
        bc().Restart();  // a reload in the same process counts nothing
        frame(2);
        EXPECT_EQ(stores->plain().getInt("TimesLaunched", 0), launchNo);
    }
}

TEST_F(Stage, TextsGoThroughTheLocalizationService) {
    secure().setInt("BestScore", 41);
    secure().setInt("LevelSet", 6);
    launch();
    // Set after launch(), which reads the score from the store and would overwrite it.
    ButtonCanvas::score = 17;
    frame();
    EXPECT_EQ(text("HUD/Score"), "17");
    EXPECT_EQ(text("HUD/From"), "6");
    EXPECT_EQ(text("HUD/To"), "7");
    EXPECT_EQ(text("Menu/Best"), "BEST: 41");
    EXPECT_EQ(text("Menu/Level"), "LEVEL 6");
    EXPECT_EQ(text("Lose/Score"), "SCORE: 17");
    EXPECT_EQ(text("Lose/Level"), "LEVEL 6");
    // Views already on screen must follow the change with the next frame, without a reload.
    platform::Localization::instance().setLanguage("French");
    frame();
    EXPECT_EQ(text("Lose/Score"), "SCORE : 17");
    EXPECT_EQ(text("Menu/Level"), "NIVEAU 6");
    // This term's text has no place for the parameter, so the 3 passed in does not appear in the
    // result.
    EXPECT_EQ(game::LocalizationHelper::LocalizeParameterizedString("NO BALLS", "balls", "3"),
              "PLUS DE BOULETS");
    // The service outlives this test, and suites without this SetUp() would otherwise find it in
    // French.
    platform::Localization::instance().setLanguage("English");
}

TEST_F(Stage, CannonAmmunition) {
    launch();
    struct Case {
        int shots, extras, shotsAfter, extrasAfter;
    };
    // Each shot takes one from NumShoots without a floor, so 0 becomes -1, while the extras stop
    // at 0: 3 and 5 give 2 and 4, 1 and 0 give 0 and 0.
    for (const Case& c : {Case{1, 0, 0, 0}, Case{2, 1, 1, 0}, Case{3, 5, 2, 4}, Case{0, 0, -1, 0}}) {
        cannon().NumShoots = c.shots;
        cannon().NumExtraShoots = c.extras;
        cannon().BallsReduce();
        EXPECT_EQ(cannon().NumShoots, c.shotsAfter);
        EXPECT_EQ(cannon().NumExtraShoots, c.extrasAfter);
    }
    // Continues from the last case: -1 plus 5 is 4, and 0 less 2 is -2, so neither call clamps its
    // result.
    cannon().AddBalls(5);
    cannon().AddExtraBalls(-2);
    EXPECT_EQ(cannon().NumShoots, 4);
    EXPECT_EQ(cannon().NumExtraShoots, -2);
    secure().setInt("SelectedCannon", 2);
    // The selection is read from the store again, and the model shown before is switched off.
    cannon().UpdateCannon();
    EXPECT_TRUE(obj("Cannon/Model2")->activeSelf());
    EXPECT_FALSE(obj("Cannon/Model1")->activeSelf());
    // A negative selection names no model. It is replaced by 1, in the store as well as on screen.
    secure().setInt("SelectedCannon", -4);
    cannon().UpdateCannon();
    EXPECT_EQ(secure().getInt("SelectedCannon", 0), 1);
    EXPECT_TRUE(obj("Cannon/Model1")->activeSelf());
}
