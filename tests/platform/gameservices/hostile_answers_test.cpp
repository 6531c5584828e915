// The game's client with a hostile server on the path to the real one: answers of the wrong shape,
// too large, too deep or trickled a byte at a time. Each leaves the game running as if offline,
// with an error naming the request and the field; no request outlives its deadline, and the
// layer's end never waits long for the network.
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "platform/gameservices/PlayerAccount.h"
#include "platform/gameservices/ServicesApi.h"
#include "tests/platform/gameservices/ClientFixture.h"
#include "tests/platform/gameservices/HostileServer.h"

using platform::GameServices;
using services::test::HostileServer;
namespace account = platform::account;

namespace {
// An id and a token of the right form, so that a bad answer built with them is wrong in one field
// only.
const std::string kId(32, 'a');
const std::string kToken(64, 'b');
// Needs a slash and an id after "players", so it matches the request of a sign-in but not the
// sign-up's "/v1/players".
const std::string kPlayer = "/v1/players/[0-9a-f]+";
// The hostile server sees paths decoded.
const std::string kTop = "/v1/boards/Top Score/top";

// A depth of 3 gives "[[[]]]". The 200,000 used below makes 400,000 bytes, under the
// 1,048,576-byte limit, so the nesting is what gets refused and not the size.
std::string deeplyNested(size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}
}  // namespace

// Puts a HostileServer between the client and the real server. With no rules set it passes
// requests through, so a test can sign in normally first and then spoil one kind of request with
// answer(). Error lines are collected so that a test can check what was logged.
class HostileAnswers : public ClientFixture {
  protected:
    void SetUp() override {
        ClientFixture::SetUp();
        // Every case signs a new device up.
        server_.kill();
        // The port stays the same, so the upstream given to the hostile server below is this
        // restarted one. The case table alone signs up 13 devices with it, hence the larger burst.
        ASSERT_TRUE(server_.start(redis_.port(), {"--port", std::to_string(port_), "--signup-burst", "100"}));
        hostile_ = std::make_unique<HostileServer>(port_);
        config_.url = hostile_->url();
        // A silent connection ends after 400 ms, and a whole request after 1000 ms even if bytes
        // keep coming. The trickling tests depend on the gap between the two.
        config_.readTimeoutMs = 400;
        config_.requestTimeoutMs = 1000;
        engine::log::setSink([this](engine::LogLevel level, std::string_view line) {
            // Guards errors_ against a line logged on one thread while errors() copies the list on
            // another.
            std::lock_guard lock(logMutex_);
            if (level == engine::LogLevel::Error) errors_.emplace_back(line);
        });
    }
    void TearDown() override {
        // The world goes first, while the sink and the hostile server it may still use exist. The
        // sink refers to this fixture, so it has to be taken off before the fixture's members go.
        world_.reset();
        engine::log::setSink(nullptr);
        hostile_.reset();
        ClientFixture::TearDown();
    }
    // The stores of a device that has never signed up, in place of the ones before.
    void freshDevice() {
        // The game of the device before must be gone before its stores are.
        world_.reset();
        // The assignment below destroys the old stores, so the current ones are cleared first and
        // are not left pointing at them.
        engine::storage::setCurrentStores(nullptr);
        stores_ = std::make_unique<engine::storage::Stores>(folder_.path() /
                                                            ("device" + std::to_string(++devices_)));
        engine::storage::setCurrentStores(stores_.get());
    }
    // Returns a copy, so the caller can search it without holding the lock.
    std::vector<std::string> errors() {
        std::lock_guard lock(logMutex_);
        return errors_;
    }
    // Both texts must be in the same line: an error that names the request and another that names
    // the field do not count together.
    bool loggedError(const std::string& a, const std::string& b) {
        for (auto& e : errors())
            if (e.find(a) != std::string::npos && e.find(b) != std::string::npos) return true;
        return false;
    }
    // Gives nullopt if no page came within the given seconds, so callers check has_value() before
    // looking at the page.
    std::optional<platform::BoardPage> readBoard(GameServices& gs, double seconds = 4.0) {
        std::optional<platform::BoardPage> page;
        gs.readBoard("Top Score", 10, [&](const platform::BoardPage& p) { page = p; });
        until(
            gs, [&] { return page.has_value(); }, seconds);
        return page;
    }

    std::unique_ptr<HostileServer> hostile_;
    std::mutex logMutex_;
    std::vector<std::string> errors_;
    int devices_ = 0;
};

// The request each bad answer is given to, and what the game does with none.
enum class Asked { SignUp, SignIn, Board, Post };

// One row of the table below: the rule spoils the request named by asked, and the logged text must
// turn up in an error about that request.
struct BadAnswer {
    const char* what;
    Asked asked;
    HostileServer::Rule rule;
    const char* logged;  // in the error, beside the request
};

// Each case takes a new device, lets it sign up undisturbed unless the sign-up is what is spoiled,
// then launches again with the rule in force. The client must fall back to what it has on the
// device and log an error that names the request and what was wrong.
TEST_F(HostileAnswers, AnAnswerThatDoesNotFitIsLoggedAndTheGameGoesOnOffline) {
    const std::string signUpOk = R"({"playerId":")" + kId + R"(","token":")" + kToken + R"("})";
    // The fields of a rule go in the order method, path, status, body, trickleMs, endless,
    // declaredLength. So "0, true, 300'000'000" means no trickle, endless filler and a declared
    // length, and without the last number the same filler comes chunked. The score past 64 bits is
    // 2^64 - 1, which fits an unsigned number but not a signed one.
    const std::vector<BadAnswer> cases = {
        {"a player id that is a number",
         Asked::SignUp,
         {"POST", "/v1/players", 201, R"({"playerId":12,"token":")" + kToken + R"("})"},
         "'playerId' is a whole number, not a string"},
        {"a token of the wrong form",
         Asked::SignUp,
         {"POST", "/v1/players", 201, R"({"playerId":")" + kId + R"(","token":"zz"})"},
         "'token' is not 64 lowercase hex digits"},
        {"a sign-up answer that is an array",
         Asked::SignUp,
         {"POST", "/v1/players", 201, "[]"},
         "it is array, not an object"},
        {"a 404 whose error is an object",
         Asked::SignIn,
         {"GET", kPlayer, 404, R"({"error":{"code":"unknown_player"}})"},
         "'error' is object, not a string"},
        {"a name that is a number",
         Asked::SignIn,
         {"GET", kPlayer, 200, R"({"playerId":")" + kId + R"(","name":5})"},
         "'name' is a whole number, not a string"},
        {"entries that are a string",
         Asked::Board,
         {"GET", kTop, 200, R"({"entries":"many"})"},
         "'entries' is string, not an array"},
        {"entries that are an object",
         Asked::Board,
         {"GET", kTop, 200, R"({"entries":{"rank":1}})"},
         "'entries' is object, not an array"},
        {"a rank that is a string",
         Asked::Board,
         {"GET", kTop, 200, R"({"entries":[{"rank":"1","playerId":"p","name":"Ann","score":3}]})"},
         "'entries[0].rank' is string, not a whole number"},
        {"a score with a fraction",
         Asked::Board,
         {"GET", kTop, 200, R"({"entries":[{"rank":1,"playerId":"p","name":"Ann","score":2.5}]})"},
         "'entries[0].score' is a number with a fraction"},
        {"a score past 64 bits",
         Asked::Board,
         {"GET", kTop, 200,
          R"({"entries":[{"rank":1,"playerId":"p","name":"Ann","score":18446744073709551615}]})"},
         "'entries[0].score' is beyond a signed 64-bit number"},
        {"an entry without a name",
         Asked::Board,
         {"GET", kTop, 200, R"({"entries":[{"rank":1,"playerId":"p","score":3}]})"},
         "'entries[0].name' is missing"},
        {"a body nested 200,000 deep",
         Asked::Board,
         {"GET", kTop, 200, deeplyNested(200'000)},
         "nested deeper than"},
        {"a success that is not JSON",
         Asked::Board,
         {"GET", kTop, 200, "<html>portal</html>"},
         "it is not JSON"},
        {"a board of 300 MB, its length declared",
         Asked::Board,
         {"GET", kTop, 200, R"({"entries":[)", 0, true, 300'000'000},
         "it is over 1048576 bytes"},
        {"an endless chunked board",
         Asked::Board,
         {"GET", kTop, 200, R"({"entries":[)", 0, true},
         "it is over 1048576 bytes"},
        {"a score acknowledged with a page that is not JSON",
         Asked::Post,
         {"POST", "/v1/boards/Top Score/scores", 200, "OK"},
         "it is not JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshDevice();
        // Takes off the rule of the case before, which could otherwise spoil this device's
        // sign-up.
        hostile_->answer({});
        if (c.asked != Asked::SignUp) {  // a device that signed up with the real server before
            auto& before = launch();
            ASSERT_EQ(signIn(before), GameServices::Login::Succeeded);
        }
        // Read after the sign-up, if there was one. In the sign-up cases the device has no account
        // yet, so the comparison below checks that none was stored.
        const auto kept = account::load();
        const int answeredBefore = hostile_->answered();
        // In force before launch(), so that the sign-in of this launch already meets it.
        hostile_->answer({c.rule});
        auto& gs = launch();
        switch (c.asked) {
            case Asked::SignUp:
            case Asked::SignIn:
                EXPECT_EQ(signIn(gs), GameServices::Login::Failed);
                // Not a word from the server: the kept account stays, and none is made up.
                EXPECT_EQ(account::load().playerId, kept.playerId);
                EXPECT_FALSE(gs.online());
                break;
            case Asked::Board: {
                // The rule matches only the board's path, so the sign-in and the report still
                // reach the real server.
                ASSERT_EQ(signIn(gs), GameServices::Login::Succeeded);
                gs.reportScore("Top Score", 21);
                ASSERT_TRUE(until(gs, [&] { return !gs.hasPendingReport(); }));
                auto page = readBoard(gs);
                ASSERT_TRUE(page.has_value());
                EXPECT_FALSE(page->online);  // the board on this device
                // The 21 reached the real server, yet the fallback page has it too: a score is
                // also kept on this device's board when its post succeeds.
                ASSERT_EQ(page->top.size(), 1u);
                EXPECT_EQ(page->top[0].score, 21);
                EXPECT_FALSE(gs.online());
                break;
            }
            case Asked::Post: {
                ASSERT_EQ(signIn(gs), GameServices::Login::Succeeded);
                std::optional<bool> posted;
                gs.reportScore("Top Score", 33, [&](bool ok) { posted = ok; });
                ASSERT_TRUE(until(gs, [&] { return posted.has_value(); }));
                // The status is 200, but a success that cannot be read does not count as one, so
                // the score must not be dropped.
                EXPECT_FALSE(*posted);
                EXPECT_EQ(account::unposted(), 33);  // kept to send again
                break;
            }
        }
        // Shows that the rule really answered a request, so the case did not pass because of some
        // other failure.
        EXPECT_GT(hostile_->answered(), answeredBefore);
        // The error has to hold the method and the start of the path, such as "GET /v1/players/"
        // for a sign-in or "POST /v1/" for a sign-up.
        const std::string request =
            c.rule.method + " " + (c.asked == Asked::SignIn ? "/v1/players/" : "/v1/");
        EXPECT_TRUE(loggedError(request, c.logged)) << "no error naming the request and '" << c.logged << "'";
    }
}

// One stuck read must not block the requests queued after it, nor leave the client offline for
// good.
TEST_F(HostileAnswers, ATrickledAnswerEndsAtItsDeadlineAndTheRequestsAfterItGoThrough) {
    auto& gs = launch();
    ASSERT_EQ(signIn(gs), GameServices::Login::Succeeded);
    // Each byte comes well within the read time-out, so only the deadline can end it.
    hostile_->answer({{"GET", kTop, 200, R"({"entries":[)", 50}});
    std::optional<platform::BoardPage> page;
    gs.readBoard("Top Score", 10, [&](const platform::BoardPage& p) { page = p; });
    std::optional<bool> posted;
    // The rule matches only the GET of the board, so this post goes through to the real server
    // once the read ahead of it has ended.
    gs.reportScore("Top Score", 9, [&](bool ok) { posted = ok; });  // queued behind the stuck read
    ASSERT_TRUE(until(
        gs, [&] { return page.has_value(); }, 4.0));
    EXPECT_FALSE(page->online);
    ASSERT_TRUE(until(
        gs, [&] { return posted.has_value(); }, 4.0));
    // The post succeeds although the read before it timed out, so the deadline ended that one
    // request and not the queue.
    EXPECT_TRUE(*posted);
    EXPECT_EQ(serverBest(), 9);

    // The server comes to its senses: the next read is online again.
    hostile_->answer({});
    auto again = readBoard(gs);
    ASSERT_TRUE(again.has_value());
    EXPECT_TRUE(again->online);
}

TEST_F(HostileAnswers, TheLayersEndWaitsAtMostAboutASecondForARequestUnderWay) {
    // With a deadline of 60 s, an end that waited for the request would go far past the 1.5 s
    // allowed below.
    config_.requestTimeoutMs = 60'000;  // the end must not wait for the deadline
    auto& gs = launch();
    ASSERT_EQ(signIn(gs), GameServices::Login::Succeeded);
    hostile_->answer({{"GET", kTop, 200, R"({"entries":[)", 50}});
    gs.readBoard("Top Score", 10, {});
    // Without this pause the world could end before the request was sent, and the test would
    // measure nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the read is under way
    const auto t0 = std::chrono::steady_clock::now();
    // Destroying the world ends the game services layer, and the time this takes is what is
    // measured.
    world_.reset();
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(took, 1.5);
}

TEST(ServerAddress, OnlyAnAddressTheClientCanUseIsTaken) {
    struct Case {
        const char* url;
        bool usable;
    };
    // Refused are schemes other than plain http, a missing host, a host with blanks or bytes that
    // are not text, and a port that is empty, zero, too large or followed by letters. An IPv6 host
    // in brackets and a path after the port are taken.
    for (auto [url, usable] : std::vector<Case>{{"http://127.0.0.1:8080", true},
                                                {"http://games.example", true},
                                                {"http://[::1]:80/v1", true},
                                                {"ftp://x", false},
                                                {"ws://x", false},
                                                {"https://x", false},
                                                {"http://x:99999999999", false},
                                                {"http://x:0", false},
                                                {"http://x:", false},
                                                {"http://x:80a", false},
                                                {"http://", false},
                                                {"http://:80", false},
                                                {"http://\xff\xfe:80", false},
                                                {"http://a b", false},
                                                {"127.0.0.1:8080", false}}) {
        std::string why;
        EXPECT_EQ(platform::ServicesApi::usableAddress(url, why), usable) << url;
        // The reason is filled in exactly when the address is refused.
        EXPECT_EQ(why.empty(), usable) << url;
    }
}

TEST_F(ClientFixture, AnAddressTheClientCannotUseIsRefusedByNameAndTheGameRunsOffline) {
    std::vector<std::string> errors;
    engine::log::setSink([&](engine::LogLevel level, std::string_view line) {
        if (level == engine::LogLevel::Error) errors.emplace_back(line);
    });
    // The scheme and host are fine, so only the port is at fault: it is far beyond 65535.
    config_.url = "http://127.0.0.1:99999999999";
    // The error has to name this source, so that whoever set the address knows where to correct
    // it.
    config_.urlSource = "GameServicesURL";
    auto& gs = launch();
    // The sink refers to the local list, so it is taken off before the test ends. Only errors
    // logged by then, during launch(), are counted.
    engine::log::setSink(nullptr);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("GameServicesURL"), std::string::npos) << errors[0];
    EXPECT_EQ(signIn(gs), GameServices::Login::Failed);
    gs.reportScore("Top Score", 4);
    ASSERT_TRUE(until(gs, [&] { return !gs.hasPendingReport(); }));
    EXPECT_EQ(gs.reportsSent(), 0);  // nothing tried against it
}

TEST_F(ClientFixture, AStoredNameThatIsNotUtf8ReadsAsTheDefaultAndSignInGoesOn) {
    // Written straight to the store, as cleanName() would have refused it.
    stores_->plain().setString(account::kNameKey, "Ad\xff\xfe");
    EXPECT_EQ(account::name(), account::kDefaultName);
    auto& gs = launch();
    EXPECT_EQ(signIn(gs), GameServices::Login::Succeeded);
    EXPECT_EQ(gs.userName(), account::kDefaultName);
    // Different ways to break UTF-8: a byte it does not use, a sequence cut short, a surrogate, an
    // overlong form and a code point past the last one.
    for (const char* bad : {"Ad\xff", "\xc3", "\xed\xa0\x80", "\xc0\xaf", "\xf4\x90\x80\x80"})
        EXPECT_EQ(account::cleanName(bad), "") << bad;
    // Characters of two and four bytes are valid and come through unchanged.
    EXPECT_EQ(account::cleanName("Zoë 😀"), "Zoë 😀");
}
