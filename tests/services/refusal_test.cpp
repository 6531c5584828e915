// What the server refuses, with which status, and that bad input never brings it down.
#include "tests/services/ServiceFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace services::test {
namespace {

TEST_F(ServiceTest, RefusalsCarryTheirStatusAndCode) {
    const Player ada = signUp("Ada");
    const Player bob = signUp("Bob");
    const std::string scores = "/v1/boards/Top%20Score/scores";
    const std::string adaBody = nlohmann::json{{"playerId", ada.id}, {"score", 5}}.dump();
    struct Case {
        std::string what, method, path, body;
        httplib::Headers headers;
        int status;
        std::string code;
    };
    const Case cases[] = {
        {"no token", "POST", scores, adaBody, {}, 401, "unauthorized"},
        {"not a bearer token",
         "POST",
         scores,
         adaBody,
         {{"Authorization", "Basic YWRhOmFkYQ=="}},
         401,
         "unauthorized"},
        {"a token of no player", "POST", scores, adaBody, bearer(std::string(64, 'a')), 401, "unauthorized"},
        {"a forged player id", "POST", scores, adaBody, bearer(bob.token), 403, "forbidden"},
        {"renaming another player", "PATCH", "/v1/players/" + ada.id, R"({"name":"Eve"})", bearer(bob.token),
         403, "forbidden"},
        {"an unknown board", "POST", "/v1/boards/Nope/scores", adaBody, bearer(ada.token), 404,
         "unknown_board"},
        {"not JSON", "POST", scores, R"({"playerId":)", bearer(ada.token), 400, "malformed_body"},
        {"JSON but no object", "POST", scores, "[1,2]", bearer(ada.token), 400, "malformed_body"},
        {"an empty body", "POST", "/v1/players", "", {}, 400, "malformed_body"},
        {"no score", "POST", scores, nlohmann::json{{"playerId", ada.id}}.dump(), bearer(ada.token), 400,
         "invalid_score"},
        {"a fractional score", "POST", scores, R"({"playerId":")" + ada.id + R"(","score":1.5})",
         bearer(ada.token), 400, "invalid_score"},
        {"an absurd score", "POST", scores, R"({"playerId":")" + ada.id + R"(","score":1000000000001})",
         bearer(ada.token), 400, "invalid_score"},
        {"a score as text", "POST", scores, R"({"playerId":")" + ada.id + R"(","score":"5"})",
         bearer(ada.token), 400, "invalid_score"},
        {"a name too long",
         "POST",
         "/v1/players",
         R"({"name":"abcdefghijklmnopqrstuvwxy"})",
         {},
         400,
         "invalid_name"},
        {"a name of symbols", "POST", "/v1/players", R"({"name":"<b>"})", {}, 400, "invalid_name"},
        {"a name of Hangul fillers, which draw nothing",
         "POST",
         "/v1/players",
         R"({"name":"\u3164\uffa0"})",
         {},
         400,
         "invalid_name"},
        {"a name not text", "POST", "/v1/players", R"({"name":5})", {}, 400, "invalid_name"},
        {"a body too large",
         "POST",
         "/v1/players",
         R"({"name":")" + std::string(5000, 'a') + R"("})",
         {},
         413,
         "body_too_large"},
    };
    for (const Case& c : cases) {
        const Reply r = send(c.method, c.path, c.body, c.headers);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body.dump();
        EXPECT_EQ(r.body.value("error", ""), c.code) << c.what;
        EXPECT_FALSE(r.body.value("message", "").empty()) << c.what;
    }
    for (const char* path : {"/v1/boards/Nope/top", "/v1/nothing", "/v2/players"}) {
        const Reply r = get(path);
        EXPECT_EQ(r.status, 404) << path;
        EXPECT_TRUE(r.body.contains("error")) << path;
    }
    for (const char* path : {"/v1/boards/Top%20Score/top?limit=0", "/v1/boards/Top%20Score/top?limit=1000",
                             "/v1/boards/Top%20Score/players/xyz", "/v1/players/xyz"})
        EXPECT_EQ(get(path).status, 400) << path;
    // Nothing refused was written.
    EXPECT_TRUE(get("/v1/boards/Top%20Score/top").body["entries"].empty());
}

TEST_F(ServiceTest, ABodyTooLargeIsRefusedBeforeItIsRead) {
    // The declared length alone decides: the server answers without waiting for 10 MB.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(server_.port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string head = "POST /v1/players HTTP/1.1\r\nHost: x\r\nContent-Length: 10000000\r\n\r\n{";
    ASSERT_EQ(::write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    char answer[512] = {};
    ASSERT_GT(::read(fd, answer, sizeof answer - 1), 0);
    ::close(fd);
    EXPECT_TRUE(std::string(answer).starts_with("HTTP/1.1 413")) << answer;
}

TEST_F(ServiceTest, GarbageOnTheWireLeavesTheServerServing) {
    const std::string garbage[] = {
        "\r\n\r\n",
        "GET\r\n\r\n",
        "POST /v1/players HTTP/1.1\r\nContent-Length: -5\r\n\r\n",
        "POST /v1/players HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n",
        "POST /v1/players HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
        "GET /v1/boards/%ZZ/top HTTP/1.1\r\n\r\n",
        "GET /" + std::string(20000, 'a') + " HTTP/1.1\r\n\r\n",
        std::string("\x00\xff\x01\x02", 4) + " HTTP/9\r\n\r\n",
    };
    for (const std::string& bytes : garbage) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(server_.port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        (void)!::write(fd, bytes.data(), bytes.size());
        ::shutdown(fd, SHUT_WR);
        char drain[1024];
        while (::read(fd, drain, sizeof drain) > 0) {
        }
        ::close(fd);
    }
    EXPECT_EQ(get("/v1/health").status, 200);
    EXPECT_EQ(signUp("Still").id.size(), 32u);
}

TEST_F(ServiceTest, ARedisOutageIsAServiceErrorAndPasses) {
    const Player ada = signUp("Ada");
    redis_.kill();
    const Reply down = post(ada, 5);
    EXPECT_EQ(down.status, 503);
    EXPECT_EQ(down.body.value("error", ""), "storage_unavailable");
    ASSERT_TRUE(redis_.start());
    EXPECT_EQ(post(ada, 5).status, 200);
    // With nothing asked while it was down, the server still holds connections to the old Redis:
    // the first request after the restart must not fail on them.
    redis_.kill();
    ASSERT_TRUE(redis_.start());
    EXPECT_EQ(post(ada, 7).status, 200);
}

class RateLimitTest : public ServiceTest {
  protected:
    // Three requests at once, then one every 1000 s: the fourth is refused for the whole test.
    std::vector<std::string> serverOptions() const override {
        return {"--rate-burst", "3", "--rate-per-second", "0.001", "--signup-burst", "4"};
    }
};

TEST_F(RateLimitTest, EachPlayerHasABucketOfHisOwn) {
    const Player ada = signUp("Ada");
    const Player bob = signUp("Bob");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(post(ada, i).status, 200);
    const Reply refused = post(ada, 100);
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.body.value("error", ""), "rate_limited");
    EXPECT_GT(refused.body.value("retryAfterSeconds", 0.0), 900.0);
    // A rename draws from the same bucket; another player's is untouched.
    EXPECT_EQ(send("PATCH", "/v1/players/" + ada.id, R"({"name":"Eve"})", bearer(ada.token)).status, 429);
    EXPECT_EQ(post(bob, 7).status, 200);
    // Sign-ups from one address have a bucket of their own.
    signUp("Cy");
    signUp("Di");
    EXPECT_EQ(send("POST", "/v1/players", R"({"name":"Ed"})").status, 429);
    // The refused post changed nothing.
    EXPECT_EQ(get("/v1/boards/Top%20Score/players/" + ada.id).body["player"]["score"], 2);
}

TEST_F(RateLimitTest, ServerProcessesShareTheBuckets) {
    const Player ada = signUp("Ada");
    ServerProcess second(folder_.path());
    ASSERT_TRUE(second.start(redis_.port(), serverOptions()));
    auto other = second.client();
    const std::string body = nlohmann::json{{"playerId", ada.id}, {"score", 1}}.dump();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(post(ada, i).status, 200);
    const auto refused =
        other.Post("/v1/boards/Top%20Score/scores", bearer(ada.token), body, "application/json");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 429);
}

}  // namespace
}  // namespace services::test
