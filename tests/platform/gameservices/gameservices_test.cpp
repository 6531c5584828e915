// The game's client against the real server: sign-in, coalesced reports, reports kept while the
// server is away, leaderboard reads and renames.
#include <nlohmann/json.hpp>

#include "platform/gameservices/PlayerAccount.h"
#include "tests/platform/gameservices/ClientFixture.h"

using platform::GameServices;
namespace account = platform::account;

// The second launch finds the account the first one stored. An unchanged player id shows that it
// signed in with that account and did not sign up again.
TEST_F(ClientFixture, SignsUpOnceAndSignsInWithTheKeptTokenOnTheNextLaunch) {
    auto& gs = launch();
    EXPECT_EQ(signIn(gs), GameServices::Login::Succeeded);
    const auto first = account::load();
    ASSERT_TRUE(first.signedUp());
    EXPECT_EQ(first.playerId.size(), 32u);
    EXPECT_EQ(first.token.size(), 64u);
    // The token is in the protected store, not in the plain one.
    EXPECT_FALSE(stores_->plain().hasKey("GameServicesToken0"));

    auto& again = launch();
    EXPECT_EQ(signIn(again), GameServices::Login::Succeeded);
    EXPECT_EQ(account::load().playerId, first.playerId);
}

TEST_F(ClientFixture, WithoutAServerTheLoginFailsAndReportsGoToTheLocalBoard) {
    // Cleared before launch(), so that the client starts with no address at all.
    config_.url.clear();
    auto& gs = launch();
    EXPECT_EQ(signIn(gs), GameServices::Login::Failed);
    gs.reportScore("Top Score", 30);
    ASSERT_TRUE(until(gs, [&] { return !gs.hasPendingReport(); }));
    // The report stops pending without a request: the score went to the board on this device,
    // which the read below returns with online false.
    EXPECT_EQ(gs.reportsSent(), 0);
    std::optional<platform::BoardPage> page;
    gs.readBoard("Top Score", 10, [&](const platform::BoardPage& p) { page = p; });
    ASSERT_TRUE(until(gs, [&] { return page.has_value(); }));
    EXPECT_FALSE(page->online);
    ASSERT_TRUE(page->own.has_value());
    EXPECT_EQ(page->own->score, 30);
    EXPECT_EQ(page->own->rank, 1);
}

TEST_F(ClientFixture, ARunOfReportsSendsOneRequestWithTheLatestValue) {
    // The six reports below come well within 0.3 s of each other, so they fall into one run.
    config_.coalesceSeconds = 0.3;
    auto& gs = launch();
    ASSERT_EQ(signIn(gs), GameServices::Login::Succeeded);
    for (int s = 1; s <= 6; ++s) {
        gs.reportScore("Top Score", s);
        // A frame ends after each report, so the run has to hold together across frames and not
        // just within one.
        gs.frameEnd();
    }
    ASSERT_TRUE(until(gs, [&] { return !gs.hasPendingReport(); }));
    EXPECT_EQ(gs.reportsSent(), 1);
    EXPECT_EQ(serverBest(), 6);
    EXPECT_FALSE(account::unposted().has_value());
}

// A detour through an unsigned type would show here: -5 would become 18446744073709551611.
TEST_F(ClientFixture, ANegativeScoreReachesTheServerAsTheSame64BitValue) {
    auto& gs = launch();
    ASSERT_EQ(signIn(gs), GameServices::Login::Succeeded);
    gs.reportScore("Top Score", int64_t(-5));
    ASSERT_TRUE(until(gs, [&] { return !gs.hasPendingReport(); }));
    EXPECT_EQ(serverBest(), -5);
}

TEST_F(ClientFixture, AReportMadeWhileTheServerIsDownArrivesOnceItIsBack) {
    auto& gs = launch();
    ASSERT_EQ(signIn(gs), GameServices::Login::Succeeded);
    server_.kill();
    // Starts as true, so the check below passes only if the callback ran and reported a failure.
    bool posted = true;
    gs.reportScore("Top Score", 40, [&](bool ok) { posted = ok; });
    // A report also stops pending when its post fails; the score then waits in
    // account::unposted(), not in the queue.
    ASSERT_TRUE(until(gs, [&] { return !gs.hasPendingReport(); }));
    EXPECT_FALSE(posted);
    EXPECT_EQ(account::unposted(), 40);

    // The game quits and starts again later; the server is back by then.
    ASSERT_TRUE(server_.start(redis_.port(), {"--port", std::to_string(port_)}));
    auto& later = launch();
    ASSERT_EQ(signIn(later), GameServices::Login::Succeeded);
    // This launch reports nothing itself, so a 40 on the server can only be the score kept by the
    // launch before.
    ASSERT_TRUE(until(later, [&] { return serverBest() == 40; }));
    // Waited for separately: the server has the score a moment before the client has read the
    // answer and dropped its kept copy.
    ASSERT_TRUE(until(later, [&] { return !account::unposted().has_value(); }));
}

TEST_F(ClientFixture, AKeptScoreIsRetriedWhileTheGameRuns) {
    auto& gs = launch();
    ASSERT_EQ(signIn(gs), GameServices::Login::Succeeded);
    redis_.kill();  // the server answers, but cannot keep anything: 503
    gs.reportScore("Top Score", 77);
    ASSERT_TRUE(until(gs, [&] { return !gs.hasPendingReport(); }));
    EXPECT_EQ(account::unposted(), 77);
    ASSERT_TRUE(redis_.start());
    // No new report, launch or sign-in happens after the 503, so the client has to send the kept
    // 77 again by itself.
    ASSERT_TRUE(until(gs, [&] { return serverBest() == 77; }));
    EXPECT_TRUE(until(gs, [&] { return !account::unposted().has_value(); }));
}

TEST_F(ClientFixture, TheBoardShowsTheTopEntriesAndTheOwnPlaceAndARename) {
    // Two other players ahead.
    for (auto [name, score] : {std::pair{"Ann", 500}, std::pair{"Bob", 300}})
        ASSERT_TRUE(services::test::seedPlayer(server_, name, score)) << name;
    auto& gs = launch();
    ASSERT_EQ(signIn(gs), GameServices::Login::Succeeded);
    gs.reportScore("Top Score", 100);
    ASSERT_TRUE(until(gs, [&] { return !gs.hasPendingReport(); }));
    std::optional<bool> renamed;
    // The blanks around the name are dropped but the one inside stays, so the board below shows
    // "Zoë M".
    gs.rename("  Zoë M ", [&](bool ok, const std::string&) { renamed = ok; });
    ASSERT_TRUE(until(gs, [&] { return renamed.has_value(); }));
    EXPECT_TRUE(*renamed);

    std::optional<platform::BoardPage> page;
    gs.readBoard("Top Score", 10, [&](const platform::BoardPage& p) { page = p; });
    ASSERT_TRUE(until(gs, [&] { return page.has_value(); }));
    EXPECT_TRUE(page->online);
    // Ann has 500, Bob 300 and this player 100, which makes three entries with the own one last,
    // at rank 3.
    ASSERT_EQ(page->top.size(), 3u);
    EXPECT_EQ(page->top[0].name, "Ann");
    EXPECT_EQ(page->top[2].name, "Zoë M");
    ASSERT_TRUE(page->own.has_value());
    EXPECT_EQ(page->own->rank, 3);

    // A name the server refuses is undone here too.
    renamed.reset();
    gs.rename("no <tags>", [&](bool ok, const std::string&) { renamed = ok; });
    ASSERT_TRUE(until(gs, [&] { return renamed.has_value(); }));
    EXPECT_FALSE(*renamed);
    // The refused name must not stay behind on the device, so the last accepted one is still
    // shown.
    EXPECT_EQ(gs.userName(), "Zoë M");
}

// The leaderboard view opened right after a new best (the stage posts it in the first frame) must
// show it, though the report is still held back: behind the sign-in under way, or for quiet.
TEST_F(ClientFixture, ABoardReadShowsAReportMadeBeforeIt) {
    // With five seconds of quiet asked for, the report is still held back when the read is made
    // right after it.
    config_.coalesceSeconds = 5.0;
    for (const bool server : {true, false}) {
        SCOPED_TRACE(server ? "with a server" : "without one");
        if (!server) config_.url.clear();
        // The second round reports a higher best, so a 42 left over from the first cannot pass its
        // check.
        const int64_t best = server ? 42 : 43;
        auto& gs = launch();
        // Only started and not waited for, unlike signIn(): the report and the read both arrive
        // while the sign-in is still under way.
        gs.startManagedInitialization();
        gs.reportScore("Top Score", best);
        std::optional<platform::BoardPage> page;
        gs.readBoard("Top Score", 10, [&](const platform::BoardPage& p) { page = p; });
        ASSERT_TRUE(until(gs, [&] { return page.has_value(); }));
        EXPECT_EQ(page->online, server);
        ASSERT_TRUE(page->own.has_value());
        EXPECT_EQ(page->own->score, best);
    }
}
