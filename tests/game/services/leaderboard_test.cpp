// The best score on the leaderboard, through the game scene: what is posted and when, the single
// LeaderboardManager, and the leaderboard view a player opens from the main menu.
#include "engine/ui/AnimatedView.h"
#include "engine/ui/TextField.h"
#include "game/services/LeaderboardManager.h"
#include "platform/gameservices/LeaderboardScreen.h"
#include "tests/game/services/ServicesSceneFixture.h"
#include "tests/platform/gameservices/HostileServer.h"

using game::LeaderboardManager;

TEST_F(ServicesScene, AStoredBestIsPostedOnceAfterTheStartAndARisenOneInTheNextFrame) {
    stores->secure().setInt("BestScore", 12);
    start();
    frames(1);
    EXPECT_TRUE(services().hasPendingReport());  // asked for in the first frame
    ASSERT_TRUE(settled());
    frames(30);
    ASSERT_TRUE(settled());
    EXPECT_EQ(services().reportsSent(), 1);
    EXPECT_EQ(serverBest(), 12);

    stores->secure().setInt("BestScore", 15);  // as a loss stores it
    frames(1);
    EXPECT_TRUE(services().hasPendingReport());
    ASSERT_TRUE(settled());
    EXPECT_EQ(services().reportsSent(), 2);
    EXPECT_EQ(serverBest(), 15);
}

TEST_F(ServicesScene, ABestScoreOfZeroPostsNothing) {
    start();
    ASSERT_TRUE(settled());
    frames(30);
    ASSERT_TRUE(settled());
    EXPECT_EQ(services().reportsSent(), 0);
    EXPECT_FALSE(platform::account::unposted().has_value());
}

TEST_F(ServicesScene, PointsScoredFrameAfterFrameSendOneRequestWithTheLatestBest) {
    config.coalesceSeconds = 0.5;
    start();
    ASSERT_TRUE(settled());
    canvas().Play();
    for (int i = 0; i < 10; ++i) {
        canvas().AddScore();  // the best follows the score up
        frames(1);
    }
    ASSERT_TRUE(settled());
    EXPECT_EQ(services().reportsSent(), 1);
    EXPECT_EQ(serverBest(), 10);
}

TEST_F(ServicesScene, ASecondLeaderboardManagerGoesAndTheFirstOutlivesAReload) {
    start();
    frames(1);
    LeaderboardManager* first = LeaderboardManager::leaderboardInstance.get();
    ASSERT_NE(first, nullptr);
    auto& copy = world->createObject("LeaderboardManagerCopy");
    copy.addComponent<LeaderboardManager>();
    frames(1);
    EXPECT_EQ(LeaderboardManager::leaderboardInstance.get(), first);
    EXPECT_EQ(countNamed("LeaderboardManagerCopy"), 0);

    canvas().Restart();  // the reloaded scene brings its own copy, which goes
    frames(2);
    EXPECT_EQ(LeaderboardManager::leaderboardInstance.get(), first);
    EXPECT_EQ(countNamed("LeaderboardManager"), 1);
}

TEST_F(ServicesScene, TheViewShowsTheTopTheOwnRankAndTakesANewName) {
    seedPlayer("Ann", 500);
    seedPlayer("Bob", 300);
    stores->secure().setInt("BestScore", 100);
    start();
    ASSERT_TRUE(settled());
    obj("Canvas/MainMenu/LeaderboardButton").sendMessage("Click");
    auto& screen = *obj("LeaderboardScreen").getComponent<platform::LeaderboardScreen>();
    ASSERT_TRUE(until([&] { return screen.loaded(); }));
    EXPECT_TRUE(obj("Canvas/LeaderboardPanel").getComponent<engine::ui::AnimatedView>()->isVisible());
    const std::string card = "Canvas/LeaderboardPanel/Card/";
    auto textOf = [&](const std::string& p) { return obj(card + p).getComponent<engine::ui::Text>()->text; };
    EXPECT_EQ(textOf("Row1/Name"), "Ann");
    EXPECT_EQ(textOf("Row1/Score"), "500");
    EXPECT_EQ(textOf("Row3/Rank"), "3");
    EXPECT_EQ(textOf("Row4/Name"), "");
    EXPECT_EQ(textOf("OwnRank"), "Your rank: 3");
    EXPECT_FALSE(obj(card + "Offline").activeSelf());

    // The player types a new name into the field and presses Return.
    auto& field = *obj(card + "NameField").getComponent<engine::ui::TextField>();
    frames(20);  // the view has finished opening
    obj(card + "NameField").sendMessage("Click");
    EXPECT_TRUE(field.focused());
    for (int i = 0; i < 10; ++i) {
        engine::input::current().keyPress("Backspace");
        frames(1);
        engine::input::current().keyRelease("Backspace");
        frames(1);
    }
    engine::input::current().typeText("Zoë");
    frames(1);
    EXPECT_EQ(textOf("NameField/Text"), std::string("Zoë") + engine::ui::TextField::kCaret);
    engine::input::current().keyPress("Return");
    frames(1);
    engine::input::current().keyRelease("Return");
    ASSERT_TRUE(until([&] { return textOf("Row3/Name") == "Zoë"; }));
    EXPECT_EQ(services().userName(), "Zoë");

    // The service goes away: the view says so and shows the device's own board.
    server_.kill();
    screen.Refresh();
    ASSERT_TRUE(
        until([&] { return obj(card + "Offline").activeSelf() && !obj(card + "Loading").activeSelf(); }));
    EXPECT_EQ(textOf("Row1/Name"), "Zoë");
    EXPECT_EQ(textOf("Row1/Score"), "100");
    EXPECT_EQ(textOf("Row2/Name"), "");
}

// Anything on the path can answer in the server's place: a board of the wrong shape, or one that
// trickles in and never ends, shows the board on this device, and the game plays on meanwhile.
TEST_F(ServicesScene, ABoardAnswerThatDoesNotFitOrNeverEndsShowsTheBoardOnThisDevice) {
    seedPlayer("Ann", 500);
    services::test::HostileServer hostile(port_);
    config.url = hostile.url();
    config.readTimeoutMs = 400;
    config.requestTimeoutMs = 1000;
    stores->secure().setInt("BestScore", 100);
    start();
    ASSERT_TRUE(settled());
    const std::string card = "Canvas/LeaderboardPanel/Card/";
    auto textOf = [&](const std::string& p) { return obj(card + p).getComponent<engine::ui::Text>()->text; };
    auto& screen = *obj("LeaderboardScreen").getComponent<platform::LeaderboardScreen>();
    const std::string top = "/v1/boards/Top Score/top";
    for (const auto& rule : std::vector<services::test::HostileServer::Rule>{
             {"GET", top, 200, R"({"board":"Top Score","entries":"Ann"})"},
             {"GET", top, 200, R"({"entries":[)", 50}}) {
        SCOPED_TRACE(rule.body);
        hostile.answer({rule});
        if (!obj("Canvas/LeaderboardPanel").getComponent<engine::ui::AnimatedView>()->isVisible())
            obj("Canvas/MainMenu/LeaderboardButton").sendMessage("Click");
        else
            screen.Refresh();
        ASSERT_TRUE(
            until([&] { return obj(card + "Offline").activeSelf() && !obj(card + "Loading").activeSelf(); }));
        EXPECT_EQ(textOf("Row1/Name"), "Player");  // the device's own row, not Ann's
        EXPECT_EQ(textOf("Row1/Score"), "100");
    }
    // The server comes back to itself on the next look.
    hostile.answer({});
    screen.Refresh();
    ASSERT_TRUE(until([&] { return !obj(card + "Loading").activeSelf() && textOf("Row1/Name") == "Ann"; }));
    EXPECT_FALSE(obj(card + "Offline").activeSelf());
}

TEST_F(ServicesScene, ADamagedStoredNameSignsInAsTheDefaultAndTheViewShowsIt) {
    stores->plain().setString(platform::account::kNameKey, "Ana\xff\xfe");
    stores->secure().setInt("BestScore", 8);
    start();
    ASSERT_TRUE(settled());
    EXPECT_EQ(serverBest(), 8);
    obj("Canvas/MainMenu/LeaderboardButton").sendMessage("Click");
    auto& screen = *obj("LeaderboardScreen").getComponent<platform::LeaderboardScreen>();
    ASSERT_TRUE(until([&] { return screen.loaded(); }));
    const std::string card = "Canvas/LeaderboardPanel/Card/";
    auto textOf = [&](const std::string& p) { return obj(card + p).getComponent<engine::ui::Text>()->text; };
    EXPECT_FALSE(obj(card + "Offline").activeSelf());
    EXPECT_EQ(textOf("Row1/Name"), platform::account::kDefaultName);
    EXPECT_EQ(textOf("NameField/Text"), platform::account::kDefaultName);
}
