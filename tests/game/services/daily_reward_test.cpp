// The daily reward on the real game scene: when it is due, what it shows and credits, the welcome
// bonus, and the clock-tamper guard, with the device's clock in the test's hands.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "platform/clock/ClockTamperWatch.h"
#include "platform/clock/DateTimeBinary.h"
#include "tests/game/services/ServicesFixture.h"

using namespace servicestest;
using platform::Ticks;

namespace {

bool isDue(DailyReward& r) {
    return r.dailyRewardButton->interactable && !r.TimerTEXT->gameObject().activeSelf() &&
           r.rewardTextTitle->colour.a == 1.f;
}

bool isWaiting(DailyReward& r) {
    return !r.dailyRewardButton->interactable && r.TimerTEXT->gameObject().activeSelf() &&
           r.rewardTextTitle->colour.a == DailyReward::kWaitingAlpha;
}

TEST(DailyRewardTime, CountdownShowsHoursMinutesSecondsOfTheDayTruncated) {
    using std::chrono::hours, std::chrono::minutes, std::chrono::seconds, std::chrono::milliseconds;
    const struct {
        Ticks span;
        const char* shown;
    } cases[] = {
        {hours(1) + minutes(5) + milliseconds(9900), "01:05:09"},
        {Ticks(0), "00:00:00"},
        {hours(24 + 2) + minutes(3) + seconds(4), "02:03:04"},  // a clock set back: days are not shown
        {hours(12) + minutes(30) + seconds(45), "12:30:45"},
    };
    for (const auto& c : cases) EXPECT_EQ(DailyReward::FormattedTime(c.span), c.shown);
}

TEST_F(Services, AnEmptyStoreHasTheRewardDueOnTheFirstFrame) {
    Clock::device().setSources({});  // the real clock: time passes between start-up and the frame
    launch();
    frames(1);
    EXPECT_TRUE(isDue(reward()));
    EXPECT_FALSE(secure().hasKey("nextRewardTime"));
}

TEST_F(Services, AMomentEqualToNowIsNotYetDue) {
    secure().setLong("nextRewardTime", platform::toBinary(Clock::device().localNow()));
    launch();
    frames(1);  // the hand clock has not moved
    EXPECT_TRUE(isWaiting(reward()));
    EXPECT_EQ(reward().TimerTEXT->text, "00:00:00");
    wall += 1ms;
    frames(1);
    EXPECT_TRUE(isDue(reward()));
}

// -1, the "none" some writer might store, is said to be no date, naming the store it was found in.
TEST_F(Services, AStoredTimeThatIsNoDateMakesTheRewardDueNamingTheStore) {
    secure().setLong("nextRewardTime", -1);
    std::vector<std::string> warnings;
    engine::log::setSink([&](engine::LogLevel lv, std::string_view text) {
        if (lv == engine::LogLevel::Warning) warnings.emplace_back(text);
    });
    launch();
    frames(1);
    engine::log::setSink(nullptr);
    wall += 1ms;  // due from the moment it was read, as an unset time is
    frames(1);
    EXPECT_TRUE(isDue(reward()));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "DailyReward: the stored 'nextRewardTime' in " + secure().path().string() +
                               " cannot be read (the value -1 is not a date-time (a negative number, both "
                               "kind bits set)); the reward is due now");
}

TEST_F(Services, OpenedAtTenTheNextFrameShowsTheFullWaitAndNoonMakesItDueAgain) {
    start();
    ASSERT_TRUE(isDue(reward()));
    wall = kTen;
    reward().OpenRewardPanel();
    step();
    EXPECT_TRUE(visible(reward().RewardPanel));
    EXPECT_TRUE(isWaiting(reward()));
    EXPECT_EQ(reward().TimerTEXT->text, "01:59:59");
    // The new moment is stored with the credit, so a kill before it leaves the reward due.
    EXPECT_FALSE(secure().hasKey("nextRewardTime"));
    reward().CloseRewardPanel();
    std::string error;
    auto stored = platform::fromBinary(secure().getLong("nextRewardTime", 0), error);
    ASSERT_TRUE(stored) << error;
    EXPECT_EQ(stored->toString(), "2024-03-01 12:00:00");

    wall = kTen + 2h;
    mono += 2h;
    frames(1);
    EXPECT_TRUE(isWaiting(reward())) << "12:00:00 itself is not later than the moment";
    step();
    EXPECT_TRUE(isDue(reward()));
}

TEST_F(Services, ARestartInAnotherTimeZoneKeepsTheSameInstant) {
    start();
    wall = kTen;
    reward().OpenRewardPanel();
    reward().CloseRewardPanel();
    const Ticks left = DailyReward::nextRewardTime - Clock::device().utcNow();

    zone.set(kKolkata);
    DailyReward::resetStatics();
    start(0);
    frames(1);
    EXPECT_EQ(Clock::toLocal(DailyReward::nextRewardTime).toString(), "2024-03-01 17:30:00");
    EXPECT_EQ(DailyReward::nextRewardTime - Clock::device().utcNow(), left);
    EXPECT_EQ(reward().TimerTEXT->text, "02:00:00");
}

// The wait is two hours of real time when the clocks of New York change during it; the local
// reading would make it 61 minutes in spring and three hours in autumn.
TEST_F(Services, TheWaitIsTwoRealHoursAcrossADaylightSavingChange) {
    using std::chrono::sys_days, std::chrono::year, std::chrono::March, std::chrono::November;
    const struct {
        const char* what;
        Clock::WallTime opened;  // UTC
    } cases[] = {
        {"00:59 EST, an hour before clocks go forward", sys_days{year{2027} / March / 14} + 5h + 59min},
        {"01:30 EST, half an hour before", sys_days{year{2027} / March / 14} + 6h + 30min},
        {"00:59 EDT, an hour before clocks go back", sys_days{year{2027} / November / 7} + 4h + 59min},
        {"01:30 EDT, in the hour that comes twice", sys_days{year{2027} / November / 7} + 5h + 30min},
    };
    zone.set(kNewYork);
    // Real time passes: both clocks move, so the tamper check sees nothing.
    auto passTo = [this](Clock::WallTime t) {
        mono += t - wall;
        wall = t;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        secure().deleteKey("nextRewardTime");
        passTo(c.opened - 1s);
        start();
        ASSERT_TRUE(isDue(reward()));
        passTo(c.opened);
        reward().OpenRewardPanel();
        reward().CloseRewardPanel();
        const auto due = Clock::toUtc(c.opened + 2h);
        // The stored form stays a local time: the instant's UTC ticks with the local mark.
        EXPECT_EQ(uint64_t(secure().getLong("nextRewardTime", 0)),
                  (uint64_t(1) << 63) | uint64_t(due.ticks()));
        for (auto [after, shown] : {std::pair{61min, "00:59:00"}, std::pair{119min, "00:01:00"}}) {
            passTo(c.opened + after);
            frames(1);
            EXPECT_TRUE(isWaiting(reward())) << after.count() << " min";
            EXPECT_EQ(reward().TimerTEXT->text, shown);
        }
        // A launch in between reads the same instant back.
        DailyReward::resetStatics();
        start(1);
        EXPECT_EQ(DailyReward::nextRewardTime, due);
        passTo(c.opened + 2h + 1s);
        frames(1);
        EXPECT_TRUE(isDue(reward()));
    }
}

TEST_F(Services, EachKindOfRewardCreditsOnlyItsOwnBalance) {
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind == 1 ? "bomb" : "balls");
        secure().deleteKey("IAPBalls");
        secure().deleteKey("IAPBomb");
        start();
        DailyReward& r = reward();
        r.randomRewardValue = kind;
        r.OpenRewardPanel();
        step();
        EXPECT_EQ(r.bombImg->gameObject().activeSelf(), kind == 1);
        r.CloseRewardPanel();
        stepSeconds(0.5f);
        EXPECT_FALSE(visible(r.RewardPanel));
        EXPECT_FALSE(r.bombImg->gameObject().activeSelf());
        if (kind == 1) {
            EXPECT_EQ(r.RewardTEXT->text, "You earned 1 bomb!");
            EXPECT_EQ(secure().getInt("IAPBomb", 0), 2) << "a first bomb on a device without the key";
            EXPECT_FALSE(secure().hasKey("IAPBalls"));
        } else {
            EXPECT_GE(r.rndReward, 3);
            EXPECT_LE(r.rndReward, 9);
            EXPECT_EQ(r.RewardTEXT->text, "You earned " + std::to_string(r.rndReward) + " balls!");
            EXPECT_EQ(secure().getInt("IAPBalls", 0), r.rndReward);
            EXPECT_FALSE(secure().hasKey("IAPBomb"));
        }
    }
}

TEST_F(Services, TheWelcomeBonusHoldsTheCannonOnTheFirstPlayOfLevelOneOnly) {
    start();
    canvas().Play();
    step(30);
    DailyReward& r = reward();
    EXPECT_TRUE(visible(r.firstTimeBonusPanel));
    EXPECT_FALSE(cannon().start_);
    EXPECT_EQ(secure().getInt("IAPBalls", 0), 100);
    EXPECT_EQ(secure().getInt("IAPBomb", 0), 1);
    EXPECT_FALSE(secure().getBool("FirstTimeBonus", true));
    const int balls = cannon().NumShoots;
    tapSky();
    EXPECT_EQ(int(cannon().NumShoots), balls) << "a tap while the welcome panel is up fired";
    ASSERT_TRUE(r.firstTimeBonusPanel->gameObject().activeInHierarchy());
    std::string error;
    ASSERT_TRUE(clickButton(obj("BonusButton"), error)) << error;
    EXPECT_TRUE(cannon().start_);
    tapSky();
    EXPECT_EQ(int(cannon().NumShoots), balls - 1);

    // Once given, never again.
    start();
    canvas().Play();
    step(30);
    EXPECT_FALSE(visible(reward().firstTimeBonusPanel));
    EXPECT_TRUE(cannon().start_);
    EXPECT_EQ(secure().getInt("IAPBalls", 0), 100);
}

// The welcome bonus comes once sub-level 1 is set up, and its bomb is there to use at once.
TEST_F(Services, TheWelcomeBonusBombLightsTheBombButtonOnTheFirstSubLevel) {
    start();
    std::string error;
    ASSERT_TRUE(clickButton(obj("PlayButton"), error)) << error;
    step(30);
    ASSERT_TRUE(clickButton(obj("BonusButton"), error)) << error;
    step(30);
    ASSERT_EQ(canvas().currentsubLevel, 1);
    auto* bomb = obj("Canvas/HUD/BombButton").getComponent<engine::ui::Button>();
    EXPECT_TRUE(bomb->interactable);
    ASSERT_TRUE(clickButton(obj("Canvas/HUD/BombButton"), error)) << error;
    EXPECT_EQ(secure().getInt("IAPBomb", -1), 0);
    EXPECT_FALSE(bomb->interactable);
}

TEST_F(Services, TheWelcomeBonusWaitsOnOtherLevels) {
    secure().setInt("LevelSet", 2);
    start();
    canvas().Play();
    step(30);
    EXPECT_FALSE(visible(reward().firstTimeBonusPanel));
    EXPECT_TRUE(cannon().start_);
    EXPECT_FALSE(secure().hasKey("FirstTimeBonus"));
    EXPECT_FALSE(secure().hasKey("IAPBalls"));
}

TEST_F(Services, TheClockSetEitherWayIsCaughtOnFocusAndWaitingIsNot) {
    const struct {
        const char* name;
        std::chrono::hours wallMove, realMove;
        bool tampered;
    } cases[] = {
        {"set forward", 3h, 0h, true},
        {"set back", -1h, 0h, true},
        {"a long wait", 3h, 3h, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        secure().deleteKey("nextRewardTime");
        start();
        platform::ClockTamperWatch::install(*world);
        reward().OpenRewardPanel();
        step(30);
        wall += c.wallMove;
        mono += c.realMove;
        world->setApplicationFocus(true);
        step(30);
        DailyReward& r = reward();
        EXPECT_EQ(visible(r.cheatingDetectedView), c.tampered);
        EXPECT_EQ(visible(r.RewardPanel), !c.tampered);
        if (c.tampered) {
            EXPECT_TRUE(isWaiting(r));
            const Ticks left = DailyReward::nextRewardTime - Clock::device().utcNow();
            EXPECT_TRUE(left <= Ticks(2h) && left > Ticks(2h) - Ticks(1s))
                << "the timer starts again from the moment it was caught";
        } else {
            EXPECT_TRUE(isDue(r));
        }
    }
}

// Forty moves of +4 s, each under the tolerance, with the window leaving and regaining focus
// after each, add up as one move: the reward due in 150 s does not open after 160 s of moves.
TEST_F(Services, SmallClockMovesAddUpAndOpenNoRewardEarly) {
    secure().setLong("nextRewardTime", platform::toLocalBinary(Clock::toUtc(wall + 150s)));
    start();
    platform::ClockTamperWatch::install(*world);
    ASSERT_TRUE(isWaiting(reward()));
    for (int i = 0; i < 40; ++i) {
        wall += 4s;
        world->setApplicationFocus(false);
        step();
        world->setApplicationFocus(true);
        step();
    }
    DailyReward& r = reward();
    EXPECT_TRUE(visible(r.cheatingDetectedView));
    EXPECT_TRUE(isWaiting(r));
    const Ticks left = DailyReward::nextRewardTime - Clock::device().utcNow();
    EXPECT_GT(left, Ticks(2h) - Ticks(3min)) << "the timer started again when the moves were seen";
    std::string error;
    EXPECT_FALSE(clickButton(obj("RewardButton"), error));
    step(30);
    EXPECT_FALSE(visible(r.RewardPanel));
}

TEST_F(Services, AClockSetForwardGivesNoRewardWhenThePanelOpens) {
    start();
    reward().OpenRewardPanel();
    reward().CloseRewardPanel();
    step(30);
    const int balls = secure().getInt("IAPBalls", 0), bombs = secure().getInt("IAPBomb", 0);
    wall += 3h;  // the player skips the wait in the device's settings
    step();
    ASSERT_TRUE(isDue(reward()));
    std::string error;
    ASSERT_TRUE(clickButton(obj("RewardButton"), error)) << error;
    step(30);
    EXPECT_FALSE(visible(reward().RewardPanel));
    EXPECT_TRUE(visible(reward().cheatingDetectedView));
    EXPECT_TRUE(isWaiting(reward()));
    EXPECT_EQ(secure().getInt("IAPBalls", 0), balls);
    EXPECT_EQ(secure().getInt("IAPBomb", 0), bombs);
}

// The welcome bonus adds 100 balls and leaves at least one bomb: a bomb balance already above one
// (a first daily reward may have given one) is never lowered, and balls near the int's limit stop
// there.
TEST_F(Services, TheWelcomeBonusNeverLowersTheBombBalanceAndStopsAtTheLimit) {
    constexpr int kMax = std::numeric_limits<int>::max();
    const struct {
        const char* name;
        std::optional<int> bombs, balls;
        int bombsAfter, ballsAfter;
    } cases[] = {
        {"a fresh install", {}, {}, 1, 100},
        {"no bomb left", 0, 20, 1, 120},
        {"a bomb reward taken first", {}, {}, 2, 100},
        {"bombs bought up", 5, kMax - 50, 5, kMax},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* key : {"IAPBomb", "IAPBalls", "FirstTimeBonus"}) secure().deleteKey(key);
        if (c.bombs) secure().setInt("IAPBomb", *c.bombs);
        if (c.balls) secure().setInt("IAPBalls", *c.balls);
        start();
        if (c.bombsAfter == 2) {  // the reward from the menu, before the first play
            reward().randomRewardValue = 1;
            std::string error;
            ASSERT_TRUE(clickButton(obj("RewardButton"), error)) << error;
            step(30);
            ASSERT_TRUE(clickButton(obj("CollectButton"), error)) << error;
            step(30);
            ASSERT_EQ(secure().getInt("IAPBomb", 0), 2);
        }
        std::string error;
        ASSERT_TRUE(clickButton(obj("PlayButton"), error)) << error;
        step(30);
        EXPECT_TRUE(visible(reward().firstTimeBonusPanel));
        EXPECT_EQ(secure().getInt("IAPBomb", 0), c.bombsAfter);
        EXPECT_EQ(secure().getInt("IAPBalls", 0), c.ballsAfter);
        EXPECT_FALSE(secure().getBool("FirstTimeBonus", true));
    }
}

// A reward, and its second helping after a video, on a balance at the int's limit stay there instead
// of turning negative.
TEST_F(Services, ARewardOnABalanceAtTheLimitStaysAtTheLimit) {
    constexpr int kMax = std::numeric_limits<int>::max();
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind == 1 ? "bomb" : "balls");
        const char* key = kind == 1 ? "IAPBomb" : "IAPBalls";
        secure().setInt(key, kMax - 1);
        start();
        DailyReward& r = reward();
        r.randomRewardValue = kind;
        r.OpenRewardPanel();
        step();
        r.CloseRewardPanel();
        EXPECT_EQ(secure().getInt(key, 0), kMax);
        DailyReward::nextRewardTime = {};
        r.OpenRewardPanel();
        ads().forceNext(RewardedVideo::Forced::Finish);
        r.VideoForDailyReward();
        stepUntilNoVideo();
        ASSERT_TRUE(visible(r.postRewardPanel));
        EXPECT_EQ(secure().getInt(key, 0), kMax);
        secure().deleteKey(key);
    }
}

}  // namespace
