// Pages of the origins the server was started with may call it from a browser; others get no
// cross-origin header, and their preflights are refused.
#include "tests/services/ServiceFixture.h"

namespace services::test {
namespace {

// An origin is scheme, host and port together; with no port written it means the scheme's default
// one, here 443. The refusal test varies these parts one at a time.
constexpr const char* listed = "https://play.example.com";
constexpr const char* alsoListed = "http://localhost:8000";

class CrossOriginTest : public ServiceTest {
  protected:
    // Replaces the fixture's options for each test of this class. The option is given once per
    // origin, and the first test checks that both are accepted.
    std::vector<std::string> serverOptions() const override {
        return {"--allow-origin", listed, "--allow-origin", alsoListed};
    }

    // Sends the OPTIONS request a browser makes before a cross-origin call with a token and a JSON
    // body. The result is false if no answer came, so callers test it before reading the status.
    httplib::Result preflight(const std::string& path, const std::string& origin, const std::string& method) {
        auto client = server_.client();
        return client.Options(path, {{"Origin", origin},
                                     {"Access-Control-Request-Method", method},
                                     {"Access-Control-Request-Headers", "authorization, content-type"}});
    }
};

TEST_F(CrossOriginTest, AListedOriginsPreflightIsAnsweredWithWhatTheGameSends) {
    // The method is the one asked for; methods is the full list expected in the answer.
    struct Case {
        std::string origin, path, method, methods;
    };
    // The second case asks for PATCH alone but expects every method of that path, so the list is
    // not an echo of the request. Its id was never signed up here, and the preflight must succeed
    // all the same.
    const Case cases[] = {
        {listed, "/v1/boards/Top%20Score/scores", "POST", "POST"},
        {alsoListed, "/v1/players/" + std::string(32, 'a'), "PATCH", "GET, HEAD, PATCH"},
    };
    for (const Case& c : cases) {
        auto r = preflight(c.path, c.origin, c.method);
        ASSERT_TRUE(r) << c.path;
        EXPECT_EQ(r->status, 204) << c.path;
        EXPECT_TRUE(r->body.empty());
        // The one calling origin is named, neither a wildcard nor the whole list, which is why
        // Vary has to go with it.
        EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), c.origin);
        EXPECT_EQ(r->get_header_value("Vary"), "Origin");
        EXPECT_EQ(r->get_header_value("Access-Control-Allow-Methods"), c.methods);
        EXPECT_EQ(r->get_header_value("Access-Control-Allow-Headers"), "Authorization, Content-Type");
        // A missing header reads as an empty string, which atoi turns into 0, so this fails for an
        // absent age as well as for a zero one.
        EXPECT_GT(std::atoi(r->get_header_value("Access-Control-Max-Age").c_str()), 0);
        EXPECT_FALSE(r->has_header("Content-Length")) << "a 204 carries no length";
    }
    // The connection stays usable after a 204: the next request on it is answered.
    auto client = server_.client();
    for (int i = 0; i < 2; ++i) {
        auto r =
            client.Options("/v1/players", {{"Origin", listed}, {"Access-Control-Request-Method", "POST"}});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 204);
    }
}

TEST_F(CrossOriginTest, AnOriginNotListedGetsNoHeaderAndItsPreflightIsRefused) {
    // Near misses of a listed origin are other origins.
    for (const char* origin :
         {"https://evil.example.com", "http://play.example.com", "https://play.example.com:8443", "null"}) {
        // In turn another host, another scheme, another port, and the literal "null" that browsers
        // send for a page without an origin of its own.
        auto r = preflight("/v1/boards/Top%20Score/scores", origin, "POST");
        ASSERT_TRUE(r) << origin;
        EXPECT_EQ(r->status, 403) << origin;
        // The default makes an answer without an error field fail the comparison instead of
        // throwing.
        EXPECT_EQ(reply(r).body.value("error", ""), "origin_not_allowed") << origin;
        EXPECT_FALSE(r->has_header("Access-Control-Allow-Origin")) << origin;
        EXPECT_FALSE(r->has_header("Access-Control-Allow-Methods")) << origin;
    }
}

TEST_F(CrossOriginTest, RealAnswersNameOnlyAListedOrigin) {
    const Player ada = signUp("Ada");
    // The same body serves every case: after the first post, a 5 merely equals the best, which is
    // still a normal answer.
    const std::string body = nlohmann::json{{"playerId", ada.id}, {"score", 5}}.dump();
    struct Case {
        std::string what;
        httplib::Headers origin;
        std::string expected;  // the Access-Control-Allow-Origin, empty for none
    };
    const Case cases[] = {
        {"listed", {{"Origin", listed}}, listed},
        {"not listed", {{"Origin", "https://evil.example.com"}}, ""},
        {"no origin (the game on a phone, a tool)", {}, ""},
    };
    for (const Case& c : cases) {
        auto client = server_.client();
        // A copy, so that the token goes with the post only and the two reads carry nothing but
        // the case's origin.
        httplib::Headers headers = c.origin;
        headers.emplace("Authorization", "Bearer " + ada.token);
        for (const httplib::Result& r :
             {client.Get("/v1/boards/Top%20Score/top", c.origin),
              client.Post("/v1/boards/Top%20Score/scores", headers, body, "application/json"),
              client.Get("/v1/nothing", c.origin)}) {
            ASSERT_TRUE(r) << c.what;
            EXPECT_NE(r->status, 403) << c.what << ": the origin is the browser's to judge on a real request";
            // An absent header reads as an empty string, so the empty expectation stands for no
            // header at all.
            EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), c.expected) << c.what;
            // The answer depends on the origin: a cache must not give one origin's to another.
            EXPECT_EQ(r->get_header_value("Vary"), "Origin") << c.what;
        }
    }
}

// Uses the base fixture, so the server is not given the origins that CrossOriginTest passes.
TEST_F(ServiceTest, WithNoOriginListedNoAnswerCarriesACrossOriginHeader) {
    auto client = server_.client();
    auto pre = client.Options("/v1/players", {{"Origin", listed}, {"Access-Control-Request-Method", "POST"}});
    ASSERT_TRUE(pre);
    EXPECT_EQ(pre->status, 405);  // as for any method the path does not take
    auto top = client.Get("/v1/boards/Top%20Score/top", {{"Origin", listed}});
    ASSERT_TRUE(top);
    EXPECT_EQ(top->status, 200);
    // Pointers, because an httplib::Result can be moved but not copied, and an initializer list
    // would need copies.
    for (const httplib::Result* r : {&pre, &top}) {
        EXPECT_FALSE((*r)->has_header("Access-Control-Allow-Origin"));
        EXPECT_FALSE((*r)->has_header("Vary"));
    }
}

}  // namespace
}  // namespace services::test
