// The best run of each level kept on disk: which run is better, and what a damaged, foreign or
// wrong file does (set aside with a warning, read as none, never in the way of the next run).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "game/stage/BestRuns.h"
#include "tests/game/GameTestSupport.h"

namespace {

using game::bestRuns::Merit;
namespace fs = std::filesystem;

// Builds the smallest recording these tests need: 100 frames, one channel, and a single event on
// the last frame, 99, whose text is the encoded merit. The level is carried only inside that text,
// so a run of level 5 can be written into level 4's file to stand for a foreign one. The default
// version matches the "1.0" the tests pass when reading.
engine::app::Recording runOf(const Merit& m, const std::string& version = "1.0") {
    engine::app::Recording r;
    r.version = version;
    r.frames = 100;
    r.channels.push_back(game::bestRuns::kChannel);
    engine::app::RecordedEvent e;
    e.frame = 99;
    e.kind = engine::app::RecordedEvent::Channel;
    e.channel = 0;
    e.text = game::bestRuns::encodeMerit(m);
    r.events.push_back(e);
    return r;
}

class BestRuns : public ::testing::Test {
  protected:
    // The folder is emptied before use as well as after, so files left by an interrupted run
    // cannot change the counts.
    void SetUp() override {
        dir = gametest::scratchDir("best-runs");
        fs::remove_all(dir);
        fs::create_directories(dir);
        engine::log::setSink([this](engine::LogLevel level, std::string_view s) {
            if (level == engine::LogLevel::Warning) warnings.emplace_back(s);
        });
    }
    // The sink captures this fixture, so it has to be removed before the fixture is destroyed.
    void TearDown() override {
        engine::log::setSink(nullptr);
        fs::remove_all(dir);
    }
    // Finds files by the ".damaged-" in their names. The iterator throws if the folder does not
    // exist, so call this after something has created it.
    std::vector<fs::path> setAside() const {
        std::vector<fs::path> out;
        for (auto& e : fs::directory_iterator(game::bestRuns::folderOf(dir)))
            if (e.path().filename().string().find(".damaged-") != std::string::npos) out.push_back(e.path());
        return out;
    }
    // Binary mode keeps the bytes exact, and the temporary stream closes at the end of the
    // statement, so the file is complete before a read follows.
    void writeRaw(int level, const std::string& bytes) {
        fs::create_directories(game::bestRuns::folderOf(dir));
        std::ofstream(game::bestRuns::fileOf(dir, level), std::ios::binary) << bytes;
    }
    fs::path dir;
    std::vector<std::string> warnings;
};

TEST_F(BestRuns, MoreStarsWinThenMorePoints) {
    const Merit kept{1, 2, 30, 0};
    struct Case {
        int stars, points;
        bool better;
    } cases[] = {{3, 0, true}, {2, 31, true}, {2, 30, false}, {2, 29, false}, {1, 99, false}};
    // Stars decide first: 1 star with 99 points loses to 2 stars with 30. An equal run, 2 and 30,
    // is not better, so the earlier one stays.
    for (auto c : cases)
        EXPECT_EQ(game::bestRuns::better({1, c.stars, c.points, 0}, kept), c.better)
            << c.stars << " stars, " << c.points << " points";
    EXPECT_TRUE(game::bestRuns::better(kept, std::nullopt));
}

TEST_F(BestRuns, MeritReadsBackAndRefusesWhatIsNotOne) {
    const Merit m{12, 3, 407, 5120};
    auto back = game::bestRuns::decodeMerit(game::bestRuns::encodeMerit(m));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->level, 12);
    EXPECT_EQ(back->stars, 3);
    EXPECT_EQ(back->points, 407);
    EXPECT_EQ(back->fromFrame, 5120u);
    // In turn: empty, too few fields, too many, level 0, 4 stars, negative points, a letter for
    // the frame, and a number with trailing text.
    for (const char* bad :
         {"", "1 2 3", "1 2 3 4 5", "0 2 3 4", "1 4 3 4", "1 2 -3 4", "1 2 3 x", "1 2 3 4x"})
        EXPECT_FALSE(game::bestRuns::decodeMerit(bad)) << "'" << bad << "'";
}

TEST_F(BestRuns, KeepsABetterRunAndNeverAWorseOne) {
    EXPECT_TRUE(game::bestRuns::keepIfBetter(dir, runOf({2, 2, 30, 7}), {2, 2, 30, 7}, "1.0"));
    // 80 points do not make up for the missing star, so the file must still hold the first run.
    EXPECT_FALSE(game::bestRuns::keepIfBetter(dir, runOf({2, 1, 80, 7}), {2, 1, 80, 7}, "1.0"));
    auto kept = game::bestRuns::read(dir, 2, "1.0");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->merit.stars, 2);
    EXPECT_EQ(kept->merit.fromFrame, 7u);
    EXPECT_TRUE(game::bestRuns::keepIfBetter(dir, runOf({2, 3, 10, 7}), {2, 3, 10, 7}, "1.0"));
    EXPECT_EQ(game::bestRuns::read(dir, 2, "1.0")->merit.stars, 3);
    // Nothing is left half-written beside it, and no level's run is another's.
    EXPECT_FALSE(fs::exists(fs::path(game::bestRuns::fileOf(dir, 2)) += ".part"));
    EXPECT_FALSE(game::bestRuns::read(dir, 1, "1.0"));
    EXPECT_TRUE(warnings.empty());
    // The level-won card offers the kept one, and none for a level with none.
    EXPECT_TRUE(game::bestRuns::watchable(2));
    EXPECT_FALSE(game::bestRuns::watchable(1));
}

TEST_F(BestRuns, AFileThatCannotServeIsSetAsideWithAWarning) {
    const std::string good = engine::app::encodeRecording(runOf({4, 3, 50, 0}));
    std::string flipped = good;
    // Flipping one bit in the middle leaves the length unchanged, so only a check of the content
    // can notice it.
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x40);
    struct Case {
        const char* what;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"garbage", "not a run at all", "not a recording"},
        {"cut short", good.substr(0, good.size() - 9), "damaged"},
        {"a flipped bit", flipped, "damaged"},
        {"another version", engine::app::encodeRecording(runOf({4, 3, 50, 0}, "0.9")), "version 0.9"},
        {"another level's run", engine::app::encodeRecording(runOf({5, 3, 50, 0})),
         "not a won run of level 4"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting each case without the folder makes the single set-aside file counted below this
        // case's own.
        fs::remove_all(game::bestRuns::folderOf(dir));
        warnings.clear();
        writeRaw(4, c.bytes);
        EXPECT_FALSE(game::bestRuns::read(dir, 4, "1.0"));
        EXPECT_FALSE(game::bestRuns::watchable(4));  // the card offers no run that cannot play
        // Exactly one warning also shows that watchable added none after read. It is an ASSERT
        // because the next checks index warnings[0].
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(game::bestRuns::fileOf(dir, 4).string()), std::string::npos)
            << warnings[0];
        EXPECT_NE(warnings[0].find(c.says), std::string::npos) << warnings[0];
        EXPECT_EQ(setAside().size(), 1u);
        EXPECT_FALSE(fs::exists(game::bestRuns::fileOf(dir, 4)));
        // The next win is kept in its place.
        EXPECT_TRUE(game::bestRuns::keepIfBetter(dir, runOf({4, 1, 0, 0}), {4, 1, 0, 0}, "1.0"));
        // One star and no points is enough here, since the set-aside file no longer competes.
        EXPECT_TRUE(game::bestRuns::read(dir, 4, "1.0"));
    }
}

}  // namespace
