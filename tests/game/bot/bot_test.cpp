// The bot and the level validator over a small stand-in scene (tests/game/bot/data), and briefly
// over the game scene itself when it is there.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/app/App.h"
#include "engine/app/Options.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/storage/Stores.h"
#include "engine/ui/AnimatedView.h"
#include "engine/ui/Automation.h"
#include "engine/ui/Canvas.h"
#include "game/bot/Autoplay.h"
#include "game/cannon/CannonController.h"
#include "game/presentation/GameLook.h"
#include "game/stage/ButtonCanvas.h"
#include "platform/localization/Localization.h"

using namespace engine;
using game::ButtonCanvas;
using game::CannonController;
namespace bot = game::bot;

namespace {

std::filesystem::path fixtureAssets() {
    return std::filesystem::path(TUMBRELIX_TEST_DATA) / "data";
}

std::filesystem::path scratchDir() {
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("tumbrelix-bot-") + info->test_suite_name() + "-" + info->name();
    for (char& c : name)
        if (c == '/') c = '-';
    return std::filesystem::temp_directory_path() / name;
}

class Bot : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        assets::setRoot(TUMBRELIX_ASSET_DIR);
        platform::Localization::instance();  // the game's terms, before the root moves to the fixture
    }
    void SetUp() override {
        assets::setRoot(fixtureAssets());
        assets::clearCache();
        dir = scratchDir();
        std::filesystem::remove_all(dir);
        ButtonCanvas::resetStatics();
        CannonController::resetStatics();
    }
    void TearDown() override {
        app.reset();
        ButtonCanvas::resetStatics();
        CannonController::resetStatics();
        std::filesystem::remove_all(dir);
    }
    app::Options options(uint64_t seed = 7) const {
        app::Options o;
        o.headless = true;
        o.dataDir = dir;
        o.seed = seed;
        o.scene = "bot";
        return o;
    }
    void launch(uint64_t seed = 7) {
        app = std::make_unique<app::App>(options(seed));
        ASSERT_EQ(app->start("bot"), 0);
        app->runSeconds(0.5);
    }
    World& world() { return app->world(); }
    ButtonCanvas& stage() { return *world().findWithTag("ButtonCanvas")->getComponent<ButtonCanvas>(); }
    Vec2 screen() { return app->platform().screenSize(); }
    // The stage on one template, in play, with the blocks at rest.
    void playOn(const std::string& name) {
        stage().levelPrefabs = {assets::loadTemplate(name)};
        stage().Play();
        app->runSeconds(1.0);
    }
    void tap(Vec2 p) {
        app->input().pointerMove(p);
        app->input().pointerPress(p);
        app->step();
        app->input().pointerRelease(p);
        app->step();
    }
    Vec2 centreOf(const std::string& path) {
        GameObject* o = ui::findAnyObject(world(), path);
        EXPECT_NE(o, nullptr) << path;
        return o->getComponent<ui::RectTransform>()->screenRect().center();
    }

    std::filesystem::path dir;
    std::unique_ptr<app::App> app;
};

}  // namespace

// ---- Aiming -------------------------------------------------------------------------------------

TEST_F(Bot, PressesFireOnlyOffTheBottomStripAndTheHeadsUpDisplay) {
    launch();
    playOn("levels/one");
    struct Case {
        const char* what;
        Vec2 at;
        bool fires;
    };
    const Case cases[] = {
        {"open sky", {270, 700}, true},
        {"just above the strip", {270, 130}, true},
        {"in the bottom strip", {270, 110}, false},
        {"on the bomb button", centreOf("Canvas/HUD/Bomb"), false},
        {"on the pause button", centreOf("Canvas/HUD/Pause"), false},
        {"off the screen", {600, 700}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bot::pressFires(world(), c.at, screen()), c.fires) << c.what;
        // What the cannon does with the same press agrees.
        int before = ButtonCanvas::player->NumShoots;
        if (c.at.x < screen().x) tap(c.at);
        EXPECT_EQ(ButtonCanvas::player->NumShoots < before, c.fires) << c.what;
        app->runSeconds(0.3);
    }
}

TEST_F(Bot, NeverChoosesABlockHiddenBehindAnother) {
    launch();
    playOn("aim/hidden");
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        bot::Aimer aimer(seed);
        auto shot = aimer.choose(world(), screen());
        ASSERT_TRUE(shot) << "seed " << seed;
        EXPECT_EQ(shot->target->name(), "Wall") << "seed " << seed;
        EXPECT_TRUE(bot::pressFires(world(), shot->pixel, screen())) << "seed " << seed;
    }
}

TEST_F(Bot, OneTapHitsTheBlockItAimsAt) {
    // Off to the side, far back in a corner, in front, and up on a pillar: the ball leaves the
    // muzzle below the camera and drops on the way, so a tap straight on the block would miss.
    for (const char* name : {"aim/edge", "aim/corner", "aim/middle", "aim/perch"}) {
        SCOPED_TRACE(name);
        TearDown();
        SetUp();
        launch();
        playOn(name);
        bot::Aimer aimer(3);
        auto shot = aimer.choose(world(), screen());
        ASSERT_TRUE(shot);
        ObjectRef target = shot->target;
        Vec3 was = target->transform().position();
        tap(shot->pixel);
        app->runSeconds(1.0);
        bool moved = !target || !target->compareTag("Obstacles") ||
                     glm::length(target->transform().position() - was) > 0.5f;
        EXPECT_TRUE(moved);
    }
}

// ---- Autoplay -----------------------------------------------------------------------------------

TEST_F(Bot, AutoplayClearsLevelOneFromTheMenuAndStoresTheProgress) {
    launch();
    std::vector<std::string> lines;
    bot::AutoplayOptions o;
    o.out = [&](const std::string& s) { lines.push_back(s); };
    std::string error;
    bot::AutoplaySummary s = bot::autoplay(*app, o, error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_EQ(s.levelsCleared, 1);
    EXPECT_GE(s.subLevelsCleared, 5);
    EXPECT_FALSE(s.stuck);
    EXPECT_EQ(s.storedLevelSet, 2);
    EXPECT_EQ(app->stores().secure().getInt("Score", -1), s.score);
    EXPECT_GT(s.score, 0);
    ASSERT_GE(lines.size(), 6u);
    for (int sub = 1; sub <= 5; ++sub)
        EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                               [&](const std::string& l) {
                                   return l.rfind(
                                              fmt::format("level 1, sub-level {}: cleared, balls used ", sub),
                                              0) == 0;
                               }),
                  lines.end())
            << "sub-level " << sub;
    EXPECT_EQ(lines.back().rfind("autoplay: levels cleared 1 of 1, sub-levels cleared ", 0), 0u)
        << lines.back();
    EXPECT_NE(lines.back().find("stored LevelSet 2"), std::string::npos);
    // The next-level button was pressed after the win: that stored the level, and level 2 began.
    EXPECT_EQ(stage().currentLevel, 2);
    EXPECT_EQ(stage().currentsubLevel, 1);
}

TEST_F(Bot, AutoplayRetriesALostSubLevelThenGivesUp) {
    launch();
    // Every load of the scene puts a sub-level no one can clear first.
    auto hopeless = [this](const std::string&) {
        stage().levelPrefabs[0] = assets::loadTemplate("levels/hopeless");
    };
    hopeless("");
    world().addSceneLoadedListener(hopeless);
    std::vector<std::string> lines;
    bot::AutoplayOptions o;
    o.maxRetries = 2;
    o.out = [&](const std::string& s) { lines.push_back(s); };
    std::string error;
    bot::AutoplaySummary s = bot::autoplay(*app, o, error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_EQ(s.levelsCleared, 0);
    EXPECT_EQ(s.subLevelsLost, 3);  // the first try and two retries
    EXPECT_EQ(s.subLevelsCleared, 0);
    EXPECT_EQ(s.ballsUsed, 3);
    EXPECT_FALSE(s.stuck);
    EXPECT_EQ(s.storedLevelSet, 1);
    ASSERT_EQ(lines.size(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lines[size_t(i)].rfind("level 1, sub-level 1: lost, balls used 1 of 1, obstacles left ", 0),
                  0u)
            << lines[size_t(i)];
}

TEST_F(Bot, BadOptionsAreRefusedBeforeAnythingPlays) {
    launch();
    bot::AutoplayOptions a;
    a.levels = 0;
    EXPECT_EQ(bot::runAutoplay(*app, a), 2);
    EXPECT_FALSE(ButtonCanvas::initialized);
    EXPECT_TRUE(engine::ui::viewVisible(*ui::findAnyObject(world(), "Canvas/Menu")).value_or(false));
    app.reset();

    struct Case {
        int runs;
        std::vector<std::string> templates;
        const char* error;
    };
    const Case cases[] = {
        {0, {}, "--runs needs a whole number of runs, 1 or more, not 0"},
        {1, {"levels/nowhere"}, "unknown template 'levels/nowhere'"},
    };
    for (const Case& c : cases) {
        bot::ValidateOptions v;
        v.runs = c.runs;
        v.templates = c.templates;
        std::string error;
        EXPECT_TRUE(bot::validateTemplates(options(), v, error).empty());
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        v.out = [](const std::string&) {};
        EXPECT_EQ(bot::runValidator(options(), v), 2);
    }
    app::Options missing = options();
    missing.scene = "no-such-scene";
    std::string error;
    EXPECT_TRUE(bot::sceneTemplates(missing, error).empty());
    EXPECT_NE(error.find("no-such-scene"), std::string::npos) << error;
}

// ---- The validator ------------------------------------------------------------------------------

TEST_F(Bot, ValidatorFiguresPerTemplate) {
    std::string error;
    EXPECT_EQ(
        bot::sceneTemplates(options(), error),
        (std::vector<std::string>{"levels/one", "levels/two", "levels/three", "levels/four", "bosses/big"}));
    EXPECT_TRUE(error.empty()) << error;

    bot::ValidateOptions v;
    v.runs = 2;
    v.seed = 11;
    v.templates = {"one", "bosses/big",
                   "levels/hopeless"};  // a short name, a boss, one the scene does not list
    auto figures = bot::validateTemplates(options(), v, error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_EQ(figures.size(), 3u);

    EXPECT_EQ(figures[0].name, "levels/one");
    EXPECT_FALSE(figures[0].boss);
    EXPECT_EQ(figures[0].runs, 2);
    EXPECT_EQ(figures[0].allowance, 5);
    EXPECT_EQ(figures[0].cleared, 2);
    EXPECT_GE(figures[0].meanBalls, 1.0);
    EXPECT_LE(figures[0].maxBalls, 5);

    EXPECT_EQ(figures[1].name, "bosses/big");
    EXPECT_TRUE(figures[1].boss);
    EXPECT_EQ(figures[1].allowance, 10);
    EXPECT_GE(figures[1].cleared, 1);

    EXPECT_EQ(figures[2].name, "levels/hopeless");
    EXPECT_EQ(figures[2].cleared, 0);
    EXPECT_EQ(figures[2].note, "never cleared");
    // No run leaves its data folder behind.
    for (auto& e : std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
        EXPECT_EQ(
            e.path().filename().string().rfind(fmt::format("tumbrelix-validate-{}-", long(::getpid())), 0),
            std::string::npos)
            << e.path();
}

// ---- The game scene -----------------------------------------------------------------------------

TEST(BotOnTheGameScene, ValidatorBriefRunOnTheFirstFourTemplates) {
    // The game's own assets, or those the game would be pointed at.
    const char* env = std::getenv("TUMBRELIX_ASSETS");
    assets::setRoot(env && *env ? std::filesystem::path(env) : std::filesystem::path(TUMBRELIX_ASSET_DIR));
    assets::clearCache();
    if (!std::filesystem::exists(assets::scenePath("game")))
        GTEST_SKIP() << "no game scene in the assets yet";
    game::registerGameLook();
    app::Options base;
    base.headless = true;
    std::string error;
    std::vector<std::string> names = bot::sceneTemplates(base, error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_GE(names.size(), 4u);
    bot::ValidateOptions v;
    v.runs = 2;
    v.templates.assign(names.begin(), names.begin() + 4);
    auto figures = bot::validateTemplates(base, v, error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_EQ(figures.size(), 4u);
    for (const auto& f : figures) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.runs, 2);
        EXPECT_GT(f.allowance, 0);
        EXPECT_GE(f.cleared, 1);  // the first sub-levels of the game are meant to be beaten
        EXPECT_LE(f.maxBalls, f.allowance);
    }
}
