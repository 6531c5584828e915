// The bot over a small stand-in scene (tests/game/bot/data): aiming and autoplay.
#include <gtest/gtest.h>

#include "engine/storage/Stores.h"
#include "engine/ui/AnimatedView.h"
#include "game/bot/Aimer.h"
#include "game/bot/Autoplay.h"
#include "game/bot/Hand.h"
#include "game/bot/Profile.h"
#include "tests/game/bot/BotFixture.h"

using namespace engine;
using bottest::Bot;
using game::ButtonCanvas;
namespace bot = game::bot;

// ---- Aiming -------------------------------------------------------------------------------------

TEST_F(Bot, PressesFireOnlyOffTheBottomStripAndTheHeadsUpDisplay) {
    launch();
    playOn("levels/one");
    struct Case {
        const char* what;
        Vec2 at;
        bool fires;
    };
    // The strip's upper edge lies between y 110 and y 130, so the second and third cases hold it
    // from both sides.
    const Case cases[] = {
        {"open sky", {270, 700}, true},
        {"just above the strip", {270, 130}, true},
        {"in the bottom strip", {270, 110}, false},
        {"on the bomb button", centreOf("Canvas/HUD/Bomb"), false},
        {"on the pause button", centreOf("Canvas/HUD/Pause"), false},
        {"off the screen", {600, 700}, false},
    };
    for (const Case& c : cases) {
        // The prediction is taken before the tap, which may change the stage it is judged on.
        EXPECT_EQ(bot::pressFires(world(), c.at, screen()), c.fires) << c.what;
        // What the cannon does with the same press agrees.
        int before = ButtonCanvas::player->NumShoots;
        // The off-screen point at x 600 is never tapped, so its shot count stays put and only the
        // prediction is tested there.
        if (c.at.x < screen().x) tap(c.at);
        // NumShoots counts the balls left, so a shot shows as a drop.
        EXPECT_EQ(ButtonCanvas::player->NumShoots < before, c.fires) << c.what;
        app->runSeconds(0.3);
    }
}

TEST_F(Bot, NeverChoosesABlockHiddenBehindAnother) {
    launch();
    playOn("aim/hidden");
    // The seed steers the choice, so one good pick proves little; twenty seeds must all settle on
    // the block in front.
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
        // Each template gets a fresh app and data folder. The pair is run by hand inside the loop
        // and ends on SetUp(), so the framework's own TearDown() still has a fixture to close. On
        // the first pass there is no app yet, and resetting the empty pointer does nothing.
        TearDown();
        SetUp();
        launch();
        playOn(name);
        bot::Aimer aimer(3);
        auto shot = aimer.choose(world(), screen());
        ASSERT_TRUE(shot);
        // The reference and the position are taken before the tap, because the hit may move the
        // block or destroy it.
        ObjectRef target = shot->target;
        Vec3 was = target->transform().position();
        tap(shot->pixel);
        app->runSeconds(1.0);
        // A hit counts in any of three ways: the block is gone, it has lost its "Obstacles" tag,
        // or it has moved more than 0.5 units. The test for a gone block must stay first, as the
        // other two read through the reference.
        bool moved = !target || !target->compareTag("Obstacles") ||
                     glm::length(target->transform().position() - was) > 0.5f;
        EXPECT_TRUE(moved);
    }
}

// ---- Profiles -----------------------------------------------------------------------------------

TEST(BotProfiles, KnownByNameAndEachLessSureThanTheLast) {
    auto sharp = bot::profileNamed("sharp"), good = bot::profileNamed("good"),
         casual = bot::profileNamed("casual");
    ASSERT_TRUE(sharp && good && casual);
    // Names match by exact case, so "Casual" finds no profile.
    EXPECT_FALSE(bot::profileNamed("Casual"));
    EXPECT_EQ(bot::profileNames(), "sharp, good, casual");
    // The default is the sharp bot, so a player made without a profile plays as it always did.
    bot::Profile plain;
    EXPECT_EQ(plain.name, "sharp");
    EXPECT_EQ(plain.tapScatter, sharp->tapScatter);
    EXPECT_EQ(plain.poorChoice, sharp->poorChoice);
    EXPECT_EQ(plain.leadShare, sharp->leadShare);
    // A larger tapScatter or poorChoice makes a less sure player, while a larger leadShare makes a
    // surer one, so that comparison runs the other way.
    EXPECT_LT(sharp->tapScatter, good->tapScatter);
    EXPECT_LT(good->tapScatter, casual->tapScatter);
    EXPECT_LT(good->poorChoice, casual->poorChoice);
    EXPECT_GT(good->leadShare, casual->leadShare);
    EXPECT_LT(good->shotPause, casual->shotPause);
}

TEST_F(Bot, ACasualTapLandsAFewPercentOfTheWidthOffAndStillFires) {
    launch();
    playOn("levels/one");
    struct Case {
        const char* profile;
        Vec2 aim;
    };
    // The open sky, and next to the bomb button and the bottom strip, where a stray finger would
    // land on what does not fire.
    const Vec2 bomb = centreOf("Canvas/HUD/Bomb");
    const Case cases[] = {{"sharp", {270, 600}},
                          {"good", {270, 600}},
                          {"casual", {270, 600}},
                          {"casual", bomb + Vec2(0.f, 70.f)},
                          {"casual", {270, 135}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} at ({}, {})", c.profile, c.aim.x, c.aim.y));
        bot::Profile p = *bot::profileNamed(c.profile);
        // The aim itself has to fire, or asking that every stray landing fires would make no
        // sense.
        ASSERT_TRUE(bot::pressFires(world(), c.aim, screen()));
        // One hand with a fixed seed serves all 400 landings of a case, so the measured spread is
        // the same on every run.
        bot::Hand hand(5, p);
        const int n = 400;
        double sum2 = 0.0;
        for (int i = 0; i < n; ++i) {
            Vec2 at = hand.lands(world(), c.aim, screen());
            ASSERT_TRUE(bot::pressFires(world(), at, screen()));
            // The squared distance covers two axes, so half of it is the mean square for one axis:
            // an offset of (3, 4) adds 25 / 2 = 12.5. The root of sum2 / n is then the spread per
            // axis, which is what tapScatter is compared with.
            sum2 += double(glm::dot(at - c.aim, at - c.aim)) / 2.0;
        }
        // Only the open-sky aims, at y 600, have their spread measured. Beside the bomb button or
        // the strip the landings must keep to what fires, which can bend the spread.
        if (c.aim.y == 600.f) {
            // tapScatter is a share of the screen width, and the measure may be a tenth off. A
            // scatter of 0.02 on a width of 500 expects 10 pixels, give or take 1. The 1e-6 leaves
            // room for rounding when the scatter is zero.
            EXPECT_NEAR(std::sqrt(sum2 / n), p.tapScatter * screen().x,
                        0.1 * screen().x * p.tapScatter + 1e-6);
        }
    }
}

TEST_F(Bot, PoorChoicesPickOtherBlocksAndNoneLeavesTheSharpAimAlone) {
    launch();
    playOn("levels/four");
    // A default profile must act just like passing none, so "sure" stays untouched and only
    // "whimsical" is changed.
    bot::Profile sure, whimsical;
    whimsical.poorChoice = 1.f;
    int differs = 0;
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        // All three share the seed, so a difference between them comes from the profile and not
        // from the draw.
        bot::Aimer plain(seed), alike(seed, sure), poor(seed, whimsical);
        auto a = plain.choose(world(), screen()), b = alike.choose(world(), screen()),
             c = poor.choose(world(), screen());
        ASSERT_TRUE(a && b && c);
        EXPECT_EQ(a->target, b->target);
        EXPECT_EQ(a->pixel, b->pixel);
        // The negated comparison adds 1 for each seed where the poor chooser took another block.
        // Three of the twelve are enough, since a poor choice may still land on the same block.
        differs += !(a->target == c->target);
    }
    EXPECT_GE(differs, 3);
}

TEST_F(Bot, ACasualPlayerClearsLevelOneFromTheMenu) {
    launch();
    bot::AutoplayOptions o;
    o.profile = *bot::profileNamed("casual");
    // The report lines are dropped here; only the summary is checked.
    o.out = [](const std::string&) {};
    std::string error;
    bot::AutoplaySummary s = bot::autoplay(*app, o, error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_EQ(s.levelsCleared, 1);
    EXPECT_FALSE(s.stuck);
    EXPECT_EQ(s.storedLevelSet, 2);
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
    // The fallback of -1 keeps a missing key from passing as a score of 0.
    EXPECT_EQ(app->stores().secure().getInt("Score", -1), s.score);
    EXPECT_GT(s.score, 0);
    // Five sub-level lines and the closing summary make six. The check stops the test before
    // lines.back() could be called on an empty list.
    ASSERT_GE(lines.size(), 6u);
    for (int sub = 1; sub <= 5; ++sub)
        EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                               [&](const std::string& l) {
                                   // rfind with position 0 can match only at the start, so this
                                   // asks whether the line begins with the text. The number of
                                   // balls used is left open.
                                   return l.rfind(
                                              fmt::format("level 1, sub-level {}: cleared, balls used ", sub),
                                              0) == 0;
                               }),
                  lines.end())
            << "sub-level " << sub;
    EXPECT_EQ(lines.back().rfind("autoplay: levels cleared 1 of 1, sub-levels cleared ", 0), 0u)
        << lines.back();
    EXPECT_NE(lines.back().find("stored LevelSet 2"), std::string::npos);
    // The win itself stored the next level: the bot stops on the won view, NEXT LEVEL unpressed.
    EXPECT_TRUE(stage().winPanel->isVisible());
    EXPECT_EQ(stage().currentLevel, 1);
    // The counter stands one past the five sub-levels looked for above.
    EXPECT_EQ(stage().currentsubLevel, 6);
}

TEST_F(Bot, AutoplayRetriesALostSubLevelThenGivesUp) {
    launch();
    // Every load of the scene puts a sub-level no one can clear first.
    auto hopeless = [this](const std::string&) {
        stage().levelPrefabs[0] = assets::loadTemplate("levels/hopeless");
    };
    // launch() has already loaded the scene, so the first swap is made by hand and the listener
    // sees to the later loads.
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
    // One ball for each of the three tries, matching the "1 of 1" in the lines below.
    EXPECT_EQ(s.ballsUsed, 3);
    EXPECT_FALSE(s.stuck);
    EXPECT_EQ(s.storedLevelSet, 1);
    // Three lost tries and the closing summary. The loop below indexes the list, so the count has
    // to hold first.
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
    // Neither the refusal nor anything before it may have started play, so the flag is still as
    // SetUp() left it and the menu is still showing.
    EXPECT_FALSE(ButtonCanvas::initialized);
    EXPECT_TRUE(engine::ui::viewVisible(*ui::findAnyObject(world(), "Canvas/Menu")).value_or(false));
}
