// The device's own leaderboard: best score per player, ranks, and a damaged file.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/storage/SqlFile.h"

#include "platform/gameservices/LocalBoard.h"
#include "platform/gameservices/PlayerAccount.h"
#include "tests/services/ServiceProcesses.h"

// Scores go from high to low, and equal ones are ordered by player id.
TEST(LocalBoard, KeepsEachPlayersBestAndRanksTiesByPlayer) {
    services::test::TemporaryFolder dir;
    platform::LocalBoard board(dir.path());
    // Posted before "a" on purpose: if ties went by the order of posting, "b" would come second.
    board.post("Top Score", "b", "Bea", 10);
    board.post("Top Score", "a", "Al", 10);
    board.post("Top Score", "c", "Cy", 30);
    board.post("Top Score", "c", "Cy", 5);  // lower: kept at 30
    auto page = board.page("Top Score", "b", 10);
    ASSERT_EQ(page.top.size(), 3u);
    EXPECT_EQ(page.top[0].score, 30);
    EXPECT_EQ(page.top[1].playerId, "a");
    ASSERT_TRUE(page.own.has_value());
    // Tied players do not share a rank. With 30, 10 and 10, "a" is second and "b" third.
    EXPECT_EQ(page.own->rank, 3);
    // Boards are kept apart by name, and one without scores gives an empty page.
    EXPECT_TRUE(board.page("Other", "b", 10).top.empty());
}

TEST(LocalBoard, ADamagedFileIsMovedAsideAndANewBoardStarts) {
    services::test::TemporaryFolder dir;
    // Text in place of a database. The stream is a temporary, so the file is written and closed
    // before the board opens it.
    std::ofstream(dir.path() / platform::LocalBoard::kFileName) << std::string(4096, 'x');
    platform::LocalBoard board(dir.path());
    EXPECT_TRUE(board.post("Top Score", "a", "Al", 3));
    EXPECT_EQ(board.page("Top Score", "a", 10).top.size(), 1u);
}

// A file of another program's, with a table of the same name: said once, at start, naming the file.
TEST(LocalBoard, AFileOfAnotherShapeIsNamedAndThisRunKeepsItsScoresInMemory) {
    services::test::TemporaryFolder dir;
    const auto file = dir.path() / platform::LocalBoard::kFileName;
    {
        // Lives only in this block, so the file is closed again before the board opens it.
        engine::storage::SqlFile other;
        std::string error;
        ASSERT_TRUE(other.open(file, "other", error)) << error;
        ASSERT_TRUE(other.run("CREATE TABLE scores(who TEXT, points INTEGER)", error)) << error;
    }
    std::vector<std::string> warnings;
    // Set before the board is made, because the warning comes from its constructor.
    engine::log::setSink([&](engine::LogLevel lv, std::string_view text) {
        if (lv >= engine::LogLevel::Warning) warnings.emplace_back(text);
    });
    platform::LocalBoard board(dir.path());
    EXPECT_TRUE(board.post("Top Score", "a", "Al", 3));
    EXPECT_EQ(board.page("Top Score", "a", 10).top.size(), 1u);
    engine::log::setSink(nullptr);
    // Still one after a post and a read, so using the board does not repeat the warning.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(file.string() + ": its table 'scores' has no column 'board'"),
              std::string::npos)
        << warnings[0];
    EXPECT_NE(warnings[0].find("keeps its scores in memory"), std::string::npos) << warnings[0];
}

// Each part holds 16 hex digits, so 32 digits fill two. The second half starts with f and so has
// the top bit of a 64-bit number set, which the round trip must survive. Capitals and a text of
// the wrong length are refused.
TEST(PlayerAccount, HexRoundTripsThroughNumberPartsAndBadTextIsRefused) {
    const std::string hex = "0123456789abcdeffedcba9876543210";
    int64_t parts[2];
    ASSERT_TRUE(platform::account::packHex(hex, 2, parts));
    EXPECT_EQ(platform::account::unpackHex(parts, 2), hex);
    EXPECT_FALSE(platform::account::packHex("0123456789ABCDEF0123456789abcdef", 2, parts));
    EXPECT_FALSE(platform::account::packHex("0123", 2, parts));
}

// An empty result means the name is refused: one of blanks only, one with a control character, or
// one that is too long.
TEST(PlayerAccount, NamesAreTrimmedAndLimited) {
    using platform::account::cleanName;
    EXPECT_EQ(cleanName("  Zoë  "), "Zoë");
    EXPECT_EQ(cleanName("   "), "");
    EXPECT_EQ(cleanName(std::string(24, 'a')), std::string(24, 'a'));
    // The limit is 24, and a longer name is refused whole, not cut down to fit.
    EXPECT_EQ(cleanName(std::string(25, 'a')), "");
    EXPECT_EQ(cleanName("tab\there"), "");
}
