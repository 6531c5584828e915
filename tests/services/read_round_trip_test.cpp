// A board read costs the server one exchange with Redis however many names it shows, and a post one
// however much it checks: the reads grow with Redis, not with the length of the list, and a post
// waits for one turn of Redis's loop, not three.
#include "tests/services/RawConnection.h"
#include "tests/services/ServiceFixture.h"

#include <sstream>

namespace services::test {
namespace {

// The commands Redis's MONITOR shows a client sending; those a script runs show as "[0 lua]".
std::vector<std::string> commandsSent(const std::string& monitored) {
    std::vector<std::string> commands;
    std::istringstream lines(monitored);
    for (std::string line; std::getline(lines, line);)
        if (line.find(" [0 ") != std::string::npos && line.find("[0 lua]") == std::string::npos)
            commands.push_back(line.substr(line.find(']') + 2));
    return commands;
}

class ReadRoundTripTest : public ServiceTest {
  protected:
    std::vector<std::string> serverOptions() const override { return {"--signup-burst", "100"}; }
};

TEST_F(ReadRoundTripTest, EachBoardReadAndEachPostIsOneCommandToRedis) {
    std::vector<Player> players;
    for (int i = 0; i < 12; ++i) {
        players.push_back(signUp(std::to_string(i) + "P"));
        ASSERT_EQ(post(players.back(), 10 * (i + 1)).status, 200);
    }
    // The first read of each kind (and the first post) teaches this Redis the script; from then on
    // the server sends its name only.
    ASSERT_EQ(get("/v1/boards/Top%20Score/top").status, 200);
    ASSERT_EQ(get("/v1/boards/Top%20Score/players/" + players[0].id).status, 200);

    RawConnection monitor(redis_.port());
    ASSERT_TRUE(monitor.connected());
    ASSERT_TRUE(monitor.send("MONITOR\r\n"));
    ASSERT_EQ(monitor.readUntilClosed(300).substr(0, 3), "+OK");

    const Reply top = get("/v1/boards/Top%20Score/top?limit=10");
    ASSERT_EQ(top.status, 200);
    ASSERT_EQ(top.body["entries"].size(), 10u);
    EXPECT_EQ(top.body["entries"][0]["name"], "11P");
    EXPECT_EQ(top.body["entries"][9]["name"], "2P");
    const Reply own = get("/v1/boards/Top%20Score/players/" + players[5].id + "?neighbours=3");
    ASSERT_EQ(own.status, 200);
    ASSERT_EQ(own.body["around"].size(), 7u);
    EXPECT_EQ(own.body["around"][0]["name"], "8P");
    EXPECT_EQ(own.body["player"]["name"], "5P");
    EXPECT_EQ(own.body["player"]["rank"], 7);
    EXPECT_EQ(get("/v1/boards/Top%20Score/players/" + std::string(32, 'a')).status, 404);
    // A post that raises the score, one that does not, and one with another player's token: each
    // checked and made (or not) by one script.
    EXPECT_EQ(post(players[0], 500).body.value("rank", 0), 1);
    EXPECT_EQ(post(players[0], 7).body.value("improved", true), false);
    const Reply forged =
        send("POST", "/v1/boards/Top%20Score/scores",
             nlohmann::json{{"playerId", players[1].id}, {"score", 900}}.dump(), bearer(players[0].token));
    EXPECT_EQ(forged.status, 403);

    const std::vector<std::string> sent = commandsSent(monitor.readUntilClosed(300));
    EXPECT_EQ(sent.size(), 6u) << ::testing::PrintToString(sent);
    // The forged post wrote nothing.
    EXPECT_EQ(get("/v1/boards/Top%20Score/players/" + players[1].id).body["player"]["score"], 20);
}

}  // namespace
}  // namespace services::test
