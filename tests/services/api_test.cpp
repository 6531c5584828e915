// Signing up, posting and reading the board, through HTTP against a real server and Redis.
#include "services/Redis.h"
#include "tests/services/ServiceFixture.h"

namespace services::test {
namespace {

using nlohmann::json;

// The name follows from the index, so playerName(3) is "P3", and a test can work out which name
// belongs at which rank.
std::string playerName(int i) {
    return std::string("P").append(std::to_string(i));
}

TEST_F(ServiceTest, SignUpGivesAnIdATokenAndTheCleanName) {
    const Reply r = send("POST", "/v1/players", R"({"name": "  Zoë  "})");
    ASSERT_EQ(r.status, 201) << r.body.dump();
    EXPECT_EQ(r.body["name"], "Zoë");
    // Only the lengths are checked here, since the values differ from run to run. The 32
    // characters of an id are also why the unknown player further down is asked for as 32 zeros.
    EXPECT_EQ(r.body["playerId"].get<std::string>().size(), 32u);
    EXPECT_EQ(r.body["token"].get<std::string>().size(), 64u);
    // Read back by id and without a token, which shows that the trimmed name was stored and not
    // merely echoed by the sign-up.
    const Reply shown = get("/v1/players/" + r.body["playerId"].get<std::string>());
    EXPECT_EQ(shown.status, 200);
    EXPECT_EQ(shown.body["name"], "Zoë");
    EXPECT_EQ(get("/v1/health").status, 200);
    // A code point that draws nothing is not kept: this name is stored as the "Ada" it looks like.
    const Reply lookalike = send("POST", "/v1/players", R"({"name": "Ada\u034f"})");
    ASSERT_EQ(lookalike.status, 201) << lookalike.body.dump();
    EXPECT_EQ(lookalike.body["name"], "Ada");
    EXPECT_EQ(get("/v1/players/" + lookalike.body["playerId"].get<std::string>()).body["name"], "Ada");
}

TEST_F(ServiceTest, TheHigherScoreIsKeptAndTheLowerIgnored) {
    const Player ada = signUp("Ada");
    struct Step {
        long long score;
        long long best;
        bool improved;
    };
    // The order matters, as each step is judged against the best left by those before it. The
    // second 150 only equals the best, so it is no improvement, while 151 is.
    for (const Step& step : {Step{150, 150, true}, Step{100, 150, false}, Step{150, 150, false},
                             Step{151, 151, true}, Step{-5, 151, false}}) {
        const Reply r = post(ada, step.score);
        ASSERT_EQ(r.status, 200) << r.body.dump();
        // The answer repeats the score just posted even when it is not kept: posting 100 gives
        // score 100 beside best 150.
        EXPECT_EQ(r.body["score"], step.score);
        EXPECT_EQ(r.body["best"], step.best) << "after posting " << step.score;
        EXPECT_EQ(r.body["improved"], step.improved) << "after posting " << step.score;
        EXPECT_EQ(r.body["rank"], 1);
    }
    const Reply top = get("/v1/boards/Top%20Score/top");
    ASSERT_EQ(top.status, 200);
    // Comparing the whole array also catches a second entry or an extra field. The order of keys
    // within an object makes no difference to json's comparison.
    EXPECT_EQ(top.body["entries"],
              json::parse(R"([{"rank": 1, "playerId": ")" + ada.id + R"(", "name": "Ada", "score": 151}])"));
}

TEST_F(ServiceTest, NegativeAndLargestScoresRoundTrip) {
    const Player low = signUp("Low");
    const Player high = signUp("High");
    // A million million needs more than 32 bits, yet is far below 2^53, up to which the doubles
    // Redis keeps as sorted-set scores hold whole numbers exactly.
    EXPECT_EQ(post(low, -1'000'000'000'000).body["best"], -1'000'000'000'000);
    EXPECT_EQ(post(high, 1'000'000'000'000).body["best"], 1'000'000'000'000);
    const Reply top = get("/v1/boards/Top%20Score/top?limit=2");
    ASSERT_EQ(top.body["entries"].size(), 2u);
    EXPECT_EQ(top.body["entries"][0]["score"], 1'000'000'000'000);
    EXPECT_EQ(top.body["entries"][1]["score"], -1'000'000'000'000);
}

TEST_F(ServiceTest, TopAndOwnRankWithNeighbours) {
    std::vector<Player> players;
    for (int i = 0; i < 7; ++i) {
        players.push_back(signUp(playerName(i)));
        ASSERT_EQ(post(players.back(), 100 * (i + 1)).status, 200);  // P6 is first with 700
    }
    // Signed up but never posts: a known player without a row on the board. The count of 7 and the
    // null player below both rely on that.
    const Player idle = signUp("Idle");

    const Reply top = get("/v1/boards/Top%20Score/top?limit=3");
    ASSERT_EQ(top.status, 200);
    ASSERT_EQ(top.body["entries"].size(), 3u);
    // For i = 0 this expects rank 1, P6 and 700; for i = 2, rank 3, P4 and 500.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(top.body["entries"][i]["rank"], i + 1);
        EXPECT_EQ(top.body["entries"][i]["name"], playerName(6 - i));
        EXPECT_EQ(top.body["entries"][i]["score"], 100 * (7 - i));
    }
    EXPECT_EQ(get("/v1/boards/Top%20Score/top?limit=50").body["entries"].size(), 7u);

    // P3 (400) is fourth: one neighbour each side is ranks 3 to 5.
    const Reply own = get("/v1/boards/Top%20Score/players/" + players[3].id + "?neighbours=1");
    ASSERT_EQ(own.status, 200) << own.body.dump();
    EXPECT_EQ(own.body["player"]["rank"], 4);
    EXPECT_EQ(own.body["player"]["score"], 400);
    // The player's own row is part of the window: one above, itself and one below make 3. The
    // middle one, index 1, is P3.
    ASSERT_EQ(own.body["around"].size(), 3u);
    EXPECT_EQ(own.body["around"][0]["rank"], 3);
    EXPECT_EQ(own.body["around"][0]["name"], "P4");
    EXPECT_EQ(own.body["around"][2]["rank"], 5);
    EXPECT_EQ(own.body["around"][2]["name"], "P2");

    // At the top and at the bottom the window is cut, not shifted.
    EXPECT_EQ(get("/v1/boards/Top%20Score/players/" + players[6].id + "?neighbours=2").body["around"].size(),
              3u);
    // P0 is seventh, so two neighbours each side leave ranks 5 to 7. A window shifted to stay full
    // would hold 5 rows.
    EXPECT_EQ(get("/v1/boards/Top%20Score/players/" + players[0].id + "?neighbours=2").body["around"].size(),
              3u);

    const Reply none = get("/v1/boards/Top%20Score/players/" + idle.id);
    EXPECT_EQ(none.status, 200);
    EXPECT_TRUE(none.body["player"].is_null());
    EXPECT_TRUE(none.body["around"].empty());
    // An id nobody has is an error, unlike the idle player above, who gets 200 with a null player.
    EXPECT_EQ(get("/v1/boards/Top%20Score/players/" + std::string(32, '0')).status, 404);
}

TEST_F(ServiceTest, ARenameShowsOnTheBoard) {
    const Player ada = signUp("Ada");
    ASSERT_EQ(post(ada, 10).status, 200);
    const Reply r =
        send("PATCH", "/v1/players/" + ada.id, R"({"name": " Ada Lovelace "})", bearer(ada.token));
    ASSERT_EQ(r.status, 200) << r.body.dump();
    EXPECT_EQ(r.body["name"], "Ada Lovelace");
    // No score is posted after the rename, so the entry must pick up the new name without one.
    EXPECT_EQ(get("/v1/boards/Top%20Score/top").body["entries"][0]["name"], "Ada Lovelace");
}

// The board answers are written as text by hand: a name the API would never store (put in Redis by
// hand) must still come out as JSON that reads back as that name, its bad bytes replaced.
TEST_F(ServiceTest, BoardAnswersCarryAnyStoredNameAsValidJson) {
    // Each pair is the bytes put in Redis and the name expected back. The byte ff cannot occur in
    // UTF-8 and comes back as U+FFFD, which is ef bf bd; quotes, backslashes and control
    // characters must survive unchanged.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"Zo\xc3\xab", "Zo\xc3\xab"},
        {"a\"b\\c", "a\"b\\c"},
        {"tab\tend\x01", "tab\tend\x01"},
        {"bad\xff!", "bad\xef\xbf\xbd!"},
        {"", ""},
    };
    std::vector<Player> players;
    for (std::size_t i = 0; i < names.size(); ++i) {
        players.push_back(signUp(playerName(static_cast<int>(i))));
        // Falling scores, 50 down to 10 for the five names, put player i at entry i, so the loops
        // below can use one index for both.
        ASSERT_EQ(post(players.back(), 10 * static_cast<long long>(names.size() - i)).status, 200);
    }
    std::string error;
    // A direct connection to the fixture's Redis goes round the API, whose name cleaning would
    // alter or refuse some of these.
    auto redis = RedisConnection::open({"127.0.0.1", redis_.port(), "", 2000}, error);
    ASSERT_TRUE(redis) << error;
    for (std::size_t i = 0; i < names.size(); ++i)
        ASSERT_TRUE(redis->run({"HSET", "player:" + players[i].id, "name", names[i].first}));

    const Reply top = get("/v1/boards/Top%20Score/top");
    ASSERT_EQ(top.status, 200);
    ASSERT_EQ(top.body["entries"].size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(top.body["entries"][i]["name"], names[i].second) << i;
        EXPECT_EQ(top.body["entries"][i]["playerId"], players[i].id);
    }
    // The player's own view is checked as well as the top list. Player 1 is second, so its window
    // is ranks 1 to 3 and the last row is player 2, whose name holds the control characters.
    const Reply own = get("/v1/boards/Top%20Score/players/" + players[1].id + "?neighbours=1");
    ASSERT_EQ(own.status, 200);
    EXPECT_EQ(own.body["board"], "Top Score");
    EXPECT_EQ(own.body["player"]["name"], names[1].second);
    ASSERT_EQ(own.body["around"].size(), 3u);
    EXPECT_EQ(own.body["around"][2]["name"], names[2].second);
}

}  // namespace
}  // namespace services::test
