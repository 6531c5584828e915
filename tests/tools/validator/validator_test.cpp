// The level validator over the bot's stand-in scene (tests/game/bot/data), and briefly over the
// game scene itself.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "engine/app/Options.h"
#include "engine/core/Scene.h"
#include "game/presentation/GameLook.h"
#include "tests/game/bot/BotFixture.h"
#include "tools/validator/ScratchApp.h"
#include "tools/validator/Validator.h"

using namespace engine;
using bottest::Bot;

TEST_F(Bot, BadValidatorOptionsAreRefusedBeforeAnythingPlays) {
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
        tools::ValidateOptions v;
        v.runs = c.runs;
        v.templates = c.templates;
        std::string error;
        EXPECT_TRUE(tools::validateTemplates(options(), v, error).empty());
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        v.out = [](const std::string&) {};
        EXPECT_EQ(tools::runValidator(options(), v), 2);
    }
    app::Options missing = options();
    missing.scene = "no-such-scene";
    std::string error;
    EXPECT_TRUE(tools::sceneTemplates(missing, error).empty());
    EXPECT_NE(error.find("no-such-scene"), std::string::npos) << error;
}

TEST_F(Bot, ValidatorFiguresPerTemplate) {
    std::string error;
    EXPECT_EQ(
        tools::sceneTemplates(options(), error),
        (std::vector<std::string>{"levels/one", "levels/two", "levels/three", "levels/four", "bosses/big"}));
    EXPECT_TRUE(error.empty()) << error;

    tools::ValidateOptions v;
    v.runs = 2;
    v.seed = 11;
    v.templates = {"one", "bosses/big",
                   "levels/hopeless"};  // a short name, a boss, one the scene does not list
    auto figures = tools::validateTemplates(options(), v, error);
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
    for (auto& e : std::filesystem::directory_iterator(tools::ScratchApp::root()))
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
    game::registerGameLook();
    app::Options base;
    base.headless = true;
    std::string error;
    std::vector<std::string> names = tools::sceneTemplates(base, error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_GE(names.size(), 4u);
    tools::ValidateOptions v;
    v.runs = 2;
    v.templates.assign(names.begin(), names.begin() + 4);
    auto figures = tools::validateTemplates(base, v, error);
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
