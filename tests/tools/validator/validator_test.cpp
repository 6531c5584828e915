// The level validator over the bot's stand-in scene (tests/game/bot/data), and briefly over the
// game scene itself.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "engine/app/Options.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/storage/Stores.h"
#include "game/presentation/GameLook.h"
#include "tests/game/bot/BotFixture.h"
#include "tools/validator/BlankStores.h"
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
    // Each bad option goes through both entries: validateTemplates() returns no figures and fills
    // in the error, runValidator() turns the same refusal into exit code 2.
    for (const Case& c : cases) {
        tools::ValidateOptions v;
        v.runs = c.runs;
        v.templates = c.templates;
        std::string error;
        EXPECT_TRUE(tools::validateTemplates(options(), v, error).empty());
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // Swallows what runValidator() prints, as only its exit code is looked at here.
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
    // The order counts too: it is the order of the scene's table, which progress lines and figures
    // follow elsewhere.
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
    // One entry per template asked for, in the order asked, so the indexes below follow
    // v.templates; the short name "one" comes back in full as levels/one.
    ASSERT_EQ(figures.size(), 3u);

    EXPECT_EQ(figures[0].name, "levels/one");
    EXPECT_FALSE(figures[0].boss);
    EXPECT_EQ(figures[0].runs, 2);
    EXPECT_EQ(figures[0].allowance, 5);
    EXPECT_EQ(figures[0].cleared, 2);
    EXPECT_GE(figures[0].meanBalls, 1.0);
    EXPECT_LE(figures[0].maxBalls, 5);
    // Its stars from the balls each run used: with no figures of its own, three for up to 3 of its
    // 5 balls, two for 4.
    int byBalls[4] = {0, 0, 0, 0};
    // A run that was not cleared has -1 balls and counts as no star. Otherwise 3 balls or fewer
    // give three stars, 4 give two and 5 give one: runs of 2 and 5 balls add one to byBalls[3] and
    // one to byBalls[1].
    for (int used : figures[0].ballsByRun) byBalls[used < 0 ? 0 : used <= 3 ? 3 : used <= 4 ? 2 : 1] += 1;
    for (int s = 0; s <= 3; ++s) EXPECT_EQ(figures[0].starRuns[s], byBalls[s]) << s << " stars";
    EXPECT_GE(figures[0].medianBalls, 1);
    EXPECT_LE(figures[0].medianBalls, figures[0].maxBalls);

    EXPECT_EQ(figures[1].name, "bosses/big");
    EXPECT_TRUE(figures[1].boss);
    EXPECT_EQ(figures[1].allowance, 10);
    EXPECT_GE(figures[1].cleared, 1);

    EXPECT_EQ(figures[2].name, "levels/hopeless");
    // A template no run clears is still a result and not an error: it gets its figures, and the
    // note says so.
    EXPECT_EQ(figures[2].cleared, 0);
    EXPECT_EQ(figures[2].note, "never cleared");
    EXPECT_EQ(figures[2].starRuns[0], 2) << "a run not cleared earns no star";
    // No run leaves its data folder behind.
    for (auto& e : std::filesystem::directory_iterator(tools::ScratchApp::root()))
        EXPECT_EQ(
            e.path().filename().string().rfind(fmt::format("tumbrelix-validate-{}-", long(::getpid())), 0),
            std::string::npos)
            << e.path();
}

// ---- Workers ------------------------------------------------------------------------------------

TEST_F(Bot, OneWorkerAndSeveralGiveTheSameFigures) {
    tools::ValidateOptions v;
    v.runs = 3;
    v.seed = 4;
    v.templates = {"levels/two", "bosses/big"};
    v.profile = *game::bot::profileNamed("casual");
    std::vector<std::string> progress;
    // Both calls below append to this one vector, which is why four lines are expected at the end.
    v.progress = [&](const std::string& s) { progress.push_back(s); };
    std::string error;
    // From here only the number of workers changes between the two calls; seed, profile and
    // templates stay, so a difference in the figures can come only from how the runs were shared
    // out.
    v.jobs = 1;
    tools::ValidateTiming one, three;
    auto alone = tools::validateTemplates(options(), v, error, &one);
    ASSERT_TRUE(error.empty()) << error;
    v.jobs = 3;
    auto together = tools::validateTemplates(options(), v, error, &three);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_EQ(one.workers, 1);
    EXPECT_EQ(three.workers, 3);
    // Two templates of three runs each make six, whichever worker played them.
    EXPECT_EQ(three.runs, 6u);
    ASSERT_EQ(alone.size(), 2u);
    ASSERT_EQ(together.size(), 2u);
    for (size_t i = 0; i < alone.size(); ++i) {
        SCOPED_TRACE(alone[i].name);
        EXPECT_EQ(together[i].name, alone[i].name);
        EXPECT_EQ(together[i].ballsByRun, alone[i].ballsByRun);
        EXPECT_EQ(together[i].cleared, alone[i].cleared);
        EXPECT_EQ(together[i].allowance, alone[i].allowance);
        EXPECT_EQ(together[i].note, alone[i].note);
        EXPECT_TRUE(alone[i].failures.empty());
        EXPECT_EQ(alone[i].ballsByRun.size(), 3u);
    }
    // A line per template as it finishes, in table order, whichever worker ended first.
    ASSERT_EQ(progress.size(), 4u);
    for (size_t i : {0u, 2u})
        EXPECT_EQ(progress[i].rfind("validate: [1/2] levels/two: cleared ", 0), 0u) << progress[i];
    for (size_t i : {1u, 3u})
        EXPECT_EQ(progress[i].rfind("validate: [2/2] bosses/big: cleared ", 0), 0u) << progress[i];
}

// The scene is parsed once, before the runs: a run reads no scene file of its own, so one that
// vanishes once the validation is under way changes nothing.
TEST_F(Bot, RunsUseTheSceneReadBeforeThem) {
    // The test deletes a scene file, so it works on a copy and leaves the fixture's own assets
    // whole.
    const std::filesystem::path copy = gametest::scratchDir("bot-assets");
    std::filesystem::remove_all(copy);
    std::filesystem::copy(bottest::fixtureAssets(), copy, std::filesystem::copy_options::recursive);
    assets::setRoot(copy);
    tools::ValidateOptions v;
    v.runs = 2;
    v.jobs = 2;
    v.templates = {"levels/one", "bosses/big"};
    v.progress = [](const std::string&) {};
    std::string error;
    // The baseline, played while the scene file is still there and with the same options as the
    // second call, so that the two can be compared run by run.
    auto intact = tools::validateTemplates(options(), v, error);
    ASSERT_TRUE(error.empty()) << error;
    const std::filesystem::path scene = copy / "scenes" / "bot.json";
    // Called before each run, so after the first the file is already gone. The error_code form
    // keeps a failed removal from throwing inside a run.
    v.beforeRun = [&](const std::string&, uint64_t) {
        std::error_code ec;
        std::filesystem::remove(scene, ec);
    };
    auto figures = tools::validateTemplates(options(), v, error);
    ASSERT_TRUE(error.empty()) << error;
    // Shows that the hook did its work; without this the comparison below would prove nothing.
    EXPECT_FALSE(std::filesystem::exists(scene));
    ASSERT_EQ(figures.size(), intact.size());
    for (size_t i = 0; i < figures.size(); ++i) {
        SCOPED_TRACE(figures[i].name);
        EXPECT_EQ(figures[i].cleared, intact[i].cleared);
        EXPECT_EQ(figures[i].ballsByRun, intact[i].ballsByRun);
        EXPECT_EQ(figures[i].note, intact[i].note);
    }
    // Later loads read the file again.
    EXPECT_TRUE(tools::sceneTemplates(options(), error).empty());
    // The root goes back before the copy is deleted, or tests after this one would look for their
    // assets in a folder that is gone.
    assets::setRoot(bottest::fixtureAssets());
    std::filesystem::remove_all(copy);
}

TEST_F(Bot, AWorkerThatCrashesOrHangsIsNamedAndTheRestGoOn) {
    tools::ValidateOptions v;
    v.runs = 3;
    v.seed = 1;
    v.jobs = 3;
    v.templates = {"levels/one", "levels/two"};
    // Has to be long enough for an ordinary run and well under the hook's sleep of 60 s, so that
    // only the sleeping worker is stopped.
    v.timeoutSeconds = 2.0;
    // The hook runs in the worker's process, so abort() ends that worker and not the test. Seeds
    // count up from v.seed: three runs from 1 have the seeds 1, 2 and 3, and each template loses
    // one of them.
    v.beforeRun = [](const std::string& name, uint64_t seed) {
        if (name == "levels/one" && seed == 2) std::abort();
        if (name == "levels/two" && seed == 3) ::sleep(60);
    };
    std::vector<std::string> table;
    v.out = [&](const std::string& s) { table.push_back(s); };
    v.progress = [](const std::string&) {};
    std::string error;
    auto figures = tools::validateTemplates(options(), v, error);
    // A lost worker is no error of the validation as a whole: the error stays empty and the loss
    // is told in the figures of its template.
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_EQ(figures.size(), 2u);
    EXPECT_EQ(figures[0].failures,
              (std::vector<std::string>{"seed 2: the worker crashed (signal 6, Aborted)"}));
    ASSERT_EQ(figures[1].failures.size(), 1u);
    EXPECT_EQ(figures[1].failures[0], "seed 3: the worker hung (no result after 2 s) and was stopped");
    // A run's place is its seed less v.seed: seed 2 is at index 1, seed 3 at index 2. A lost run
    // keeps its place with -1, so the others do not move up.
    EXPECT_EQ(figures[0].ballsByRun[1], -1);
    EXPECT_EQ(figures[1].ballsByRun[2], -1);
    EXPECT_GE(figures[0].ballsByRun[0], 1);  // the runs beside them played as ever
    EXPECT_GE(figures[1].ballsByRun[1], 1);
    EXPECT_NE(figures[0].note.find("stalled in 1 of 3 runs (first, seed 2: the worker crashed"),
              std::string::npos)
        << figures[0].note;
    // The table says it too, after the figures.
    EXPECT_EQ(tools::runValidator(options(), v), 0);
    // runValidator() plays everything again with the same hook, and returns 0 even though runs
    // were lost; the text must match a whole line of the table.
    EXPECT_NE(std::find(table.begin(), table.end(),
                        "validate: levels/one seed 2: the worker crashed (signal 6, Aborted)"),
              table.end());
}

TEST_F(Bot, PlentyOfBallsShowsTheAllowanceAProfileNeeds) {
    tools::ValidateOptions v;
    v.runs = 4;
    v.templates = {"levels/four"};
    v.profile = *game::bot::profileNamed("good");
    // Each run gets 40 balls in place of the template's 6, so a run goes on past the allowance and
    // shows how many balls the profile takes.
    v.balls = 40;
    v.progress = [](const std::string&) {};
    std::string error;
    auto figures = tools::validateTemplates(options(), v, error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_EQ(figures.size(), 1u);
    const auto& f = figures[0];
    EXPECT_EQ(f.allowance, 6);  // the template's own, whatever the runs were given
    // Sorted as a copy, because ballsByRun is in the order of the seeds.
    std::vector<int> used = f.ballsByRun;
    ASSERT_EQ(used.size(), 4u);
    // Each run must have been cleared before the sums below: a -1 would sort to the front and pass
    // for a run of 6 balls or fewer.
    for (int b : used) ASSERT_GE(b, 1);
    std::sort(used.begin(), used.end());
    // 90 % of 4 is 3.6, rounded up to 4, hence the fourth smallest. Runs of 4, 5, 7 and 9 balls
    // would give a need of 9, while cleared counts just the two within the allowance of 6.
    EXPECT_EQ(f.needed, used[3]);  // 90 % of four runs is all four
    EXPECT_EQ(f.cleared, int(std::count_if(used.begin(), used.end(), [](int b) { return b <= 6; })));
}

TEST_F(Bot, ABonusBalanceIsGrantedSpentBeyondTheAllowanceAndNeverCarriedOn) {
    tools::ValidateOptions v;
    v.runs = 3;
    v.templates = {"levels/four", "bosses/big"};
    v.profile = *game::bot::profileNamed("casual");
    // The balance comes on top of the allowance, unlike v.balls, which takes its place.
    v.bonus = 30;
    v.progress = [](const std::string&) {};
    std::string error;
    auto figures = tools::validateTemplates(options(), v, error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_EQ(figures.size(), 2u);
    for (const auto& f : figures) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.cleared, 3) << "thirty balls more clear every run";
        int beyond = 0;
        // What a run used past the allowance came out of the bonus: 9 balls with an allowance of 6
        // are 3 bonus balls. A run within the allowance gives a negative number, and starting from
        // 0 leaves that out.
        for (int b : f.ballsByRun) beyond = std::max(beyond, b - f.allowance);
        EXPECT_EQ(f.maxBonusSpent, beyond);
        // A level can carry on at most its own allowance, however much of the bonus is left, and a
        // boss carries on nothing.
        EXPECT_LE(f.maxCarried, f.boss ? 0 : f.allowance);
    }
    std::vector<std::string> table;
    v.out = [&](const std::string& s) { table.push_back(s); };
    EXPECT_EQ(tools::runValidator(options(), v), 0);
    ASSERT_GE(table.size(), 2u);
    EXPECT_NE(table[0].find("a bonus balance of 30"), std::string::npos) << table[0];
    EXPECT_NE(table[1].find("bonus spent"), std::string::npos) << table[1];

    // v.bonus is still 30, so setting the balls as well makes the pair that is refused.
    v.balls = 40;
    EXPECT_TRUE(tools::validateTemplates(options(), v, error).empty());
    EXPECT_NE(error.find("--bonus and --balls do not go together"), std::string::npos) << error;
}

// ---- The game scene -----------------------------------------------------------------------------

TEST(BotOnTheGameScene, ValidatorBriefRunOnTheFirstFourTemplates) {
    // The game's own assets, or those the game would be pointed at.
    const char* env = std::getenv("TUMBRELIX_ASSETS");
    // A variable that is set but empty counts as not set, and the folder given by the build is
    // used.
    assets::setRoot(env && *env ? std::filesystem::path(env) : std::filesystem::path(TUMBRELIX_ASSET_DIR));
    // The tests above load the bot's assets in the same process; what they left in the cache must
    // not answer for the game's.
    assets::clearCache();
    game::registerGameLook();
    app::Options base;
    base.headless = true;
    std::string error;
    std::vector<std::string> names = tools::sceneTemplates(base, error);
    ASSERT_TRUE(error.empty()) << error;
    // The names come from the scene, so the test follows its table when that changes; with fewer
    // than four, begin() + 4 below would run past the end.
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
        // These runs have neither a bonus nor a number of balls of their own, so the template's
        // allowance is the limit.
        EXPECT_LE(f.maxBalls, f.allowance);
    }
}

// ---- Blank stores -------------------------------------------------------------------------------

// Every run's folder starts from the same blank stores, whatever a run before it stored, and the
// blank set goes with the validation that made it.
TEST_F(Bot, EachRunStartsFromTheBlankStoresWhateverRunsBeforeStored) {
    namespace fs = std::filesystem;
    const fs::path root = gametest::scratchDir("blank-stores");
    fs::remove_all(root);
    fs::create_directories(root);
    // Declared outside the block so that the folder's name outlives the blank stores and its
    // removal can be checked.
    fs::path blankDir;
    {
        // The blank set lives as long as this object. copyInto() is static and draws on whichever
        // set is alive, so its calls must come within this block.
        tools::BlankStores blank(root);
        for (const char* run : {"first", "second"}) {
            SCOPED_TRACE(run);
            const fs::path dir = root / run;
            tools::BlankStores::copyInto(dir);
            ASSERT_TRUE(fs::exists(dir / "secure.key"));
            EXPECT_TRUE(fs::exists(dir / "leaderboard.db"));
            // Opened only after the copy, so that it finds the key and databases in place; it
            // closes at the end of each pass, before the next run's folder is made.
            storage::Stores stores(dir);
            EXPECT_TRUE(stores.secure().savesToDisk());
            EXPECT_FALSE(stores.secure().hasKey("LevelSet")) << "a run starts with nothing stored";
            EXPECT_FALSE(stores.plain().hasKey("GameServicesName"));
            // Written after the checks, for the second pass to catch: if a run's changes reached
            // the blank set, "second" would find LevelSet and the name already there.
            EXPECT_TRUE(stores.secure().setInt("LevelSet", 4));
            EXPECT_TRUE(stores.plain().setString("GameServicesName", "Ana"));
        }
        // Only the last part of the path is searched, so the root's own name does not count, and
        // the run folders are called first and second.
        for (auto& e : fs::directory_iterator(root))
            if (e.path().filename().string().find("blank") != std::string::npos) blankDir = e.path();
    }
    EXPECT_FALSE(blankDir.empty());
    EXPECT_FALSE(fs::exists(blankDir)) << "the blank stores go when the validation ends";
    // With the blank set gone this copies no database, and the missing secure.db shows it.
    tools::BlankStores::copyInto(root / "later");
    EXPECT_FALSE(fs::exists(root / "later" / "secure.db")) << "without blank stores a run sets up its own";
    fs::remove_all(root);
}

// A won level asks the stores for a last good copy on their own thread. A run left to its worker's
// exit still has its folder removed, so that copy must be written first: it used to fail now and
// then on the removed files and fill the validator's output with errors.
TEST_F(Bot, ARunLeftToTheExitFinishesItsStoresCopyBeforeItsFolderGoes) {
    std::vector<std::string> errors;
    std::mutex m;
    // The copy is made on the stores' own thread, so an error may be logged from there while the
    // test goes on; the mutex guards the vector for that reason.
    log::setSink([&](LogLevel level, std::string_view text) {
        if (level < LogLevel::Error) return;
        std::lock_guard lock(m);
        errors.emplace_back(text);
    });
    storage::Stores* stores = nullptr;
    {
        tools::ScratchApp run(options(), 1);
        ASSERT_TRUE(run.started());
        stores = &run.app().stores();
        EXPECT_TRUE(stores->secure().setInt("LevelSet", 2));
        // Asked for right before the run is left, so the copy may still be under way when the
        // block ends and the folder is to go.
        stores->keepLastGoodCopySoon();
        run.leaveToProcessExit();
    }
    // Waiting comes before the sink is taken down, so that an error from a late copy is still
    // caught.
    stores->waitForCopies();  // the app is kept for the exit, so its stores still answer
    // The sink refers to the locals above and must be gone before they are.
    log::setSink({});
    std::lock_guard lock(m);
    // The message is built only when the check fails, so front() is not called on an empty vector.
    EXPECT_TRUE(errors.empty()) << errors.front();
}
