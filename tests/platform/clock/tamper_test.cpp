// The clock-tamper check, on clocks the test moves by hand, and its focus watch.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "platform/clock/Clock.h"
#include "platform/clock/ClockTamperCheck.h"
#include "platform/clock/ClockTamperWatch.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {

struct TamperFixture : ::testing::Test {
    Clock::WallTime wall{std::chrono::sys_days{std::chrono::year{2024} / 1 / 15}};
    Clock::MonotonicTime mono{1000s};
    Clock clock{Clock::Sources{[this] { return wall; }, [this] { return mono; }}};
    ClockTamperCheck check{clock};
    std::vector<std::chrono::milliseconds> reports;

    void SetUp() override {
        check.addListener([this](const ClockTamper& t) { reports.push_back(t.drift); });
        check.arm();
    }
    // Real time passes: both clocks move together.
    void pass(std::chrono::seconds s) {
        wall += s;
        mono += s;
    }
};

}  // namespace

TEST_F(TamperFixture, MovesOfTheWallClockBeyondTheToleranceAreReportedOnce) {
    struct Case {
        const char* what;
        std::chrono::seconds waited, moved;
        bool tampered;
    };
    for (const Case& c :
         {Case{"waiting two hours", 7200s, 0s, false}, Case{"set forward to skip the wait", 60s, 7200s, true},
          Case{"set back after opening the panel", 30s, -3600s, true},
          Case{"corrected by 4 s over the network", 600s, 4s, false},
          Case{"set forward by 6 s", 0s, 6s, true}, Case{"set back by 6 s", 0s, -6s, true}}) {
        reports.clear();
        check.arm();
        pass(c.waited);
        clock.moveBy(c.moved);
        EXPECT_EQ(check.check(), c.tampered) << c.what;
        ASSERT_EQ(reports.size(), c.tampered ? 1u : 0u) << c.what;
        if (c.tampered) {
            EXPECT_EQ(reports[0], std::chrono::milliseconds(c.moved)) << c.what;
        }
        // Re-armed: the same move is not reported again.
        pass(10s);
        EXPECT_FALSE(check.check()) << c.what;
        EXPECT_EQ(reports.size(), c.tampered ? 1u : 0u) << c.what;
    }
}

// Drift adds up from arming until it is reported: forty moves of +4 s, each under the tolerance
// and each checked, are reported like one move of +160 s, however they are split.
TEST_F(TamperFixture, SmallMovesAddUpUntilTheyAreReported) {
    struct Case {
        const char* what;
        std::chrono::seconds move;
        int count;
        bool backAndForth;
        std::chrono::seconds reported;
    };
    for (const Case& c : {Case{"forty moves of +4 s", 4s, 40, false, 160s},
                          Case{"forty moves of -4 s", -4s, 40, false, -160s},
                          Case{"4 s forward, then 4 s back, twenty times", 4s, 40, true, 0s},
                          Case{"two network corrections of 3 s", 3s, 2, false, 6s}}) {
        reports.clear();
        check.arm();
        for (int i = 0; i < c.count; ++i) {
            pass(30s);
            clock.moveBy(c.backAndForth && i % 2 ? -c.move : c.move);
            check.check();
        }
        std::chrono::milliseconds total{0};
        for (auto r : reports) total += r;
        EXPECT_EQ(total, c.reported) << c.what;
        for (auto r : reports) EXPECT_GT(r < 0ms ? -r : r, ClockTamperCheck::kDefaultTolerance) << c.what;
    }
}

TEST_F(TamperFixture, AnUnarmedCheckArmsAndListenersCanGo) {
    ClockTamperCheck fresh(clock);
    clock.moveBy(3600s);
    EXPECT_FALSE(fresh.check());  // nothing to compare with yet
    clock.moveBy(3600s);
    EXPECT_TRUE(fresh.check());

    // A listener owned by a component goes with it; one removed by id is not called.
    engine::World world;
    engine::GameObject& o = world.createObject("Panel");
    auto& owner = o.addComponent<ClockTamperWatch>();
    int ownedCalls = 0, removedCalls = 0;
    check.addListener([&](const ClockTamper&) { ++ownedCalls; }, &owner);
    int id = check.addListener([&](const ClockTamper&) { ++removedCalls; });
    check.removeListener(id);
    clock.moveBy(600s);
    EXPECT_TRUE(check.check());
    EXPECT_EQ(ownedCalls, 1);
    world.destroyImmediate(o);
    clock.moveBy(600s);
    EXPECT_TRUE(check.check());
    EXPECT_EQ(ownedCalls, 1);
    EXPECT_EQ(removedCalls, 0);
    EXPECT_EQ(check.listenerCount(), 1u);  // the fixture's own
}

// The window regaining focus runs the device's check: the player is back from the settings.
TEST(ClockTamperWatch, RegainingFocusRunsTheDeviceCheck) {
    Clock& device = Clock::device();
    Clock::WallTime wall{std::chrono::sys_days{std::chrono::year{2024} / 1 / 15}};
    Clock::MonotonicTime mono{1000s};
    device.setSources({[&] { return wall; }, [&] { return mono; }});
    int reports = 0;
    int id = ClockTamperCheck::device().addListener([&](const ClockTamper&) { ++reports; });

    engine::World world;
    ClockTamperWatch::install(world);
    ClockTamperWatch::install(world);
    EXPECT_EQ(world.findObjectsOfType<ClockTamperWatch>().size(), 1u);
    ClockTamperCheck::device().arm();
    device.moveBy(7200s);
    world.setApplicationFocus(false);
    EXPECT_EQ(reports, 0);
    world.setApplicationFocus(true);
    EXPECT_EQ(reports, 1);

    ClockTamperCheck::device().removeListener(id);
    device.setOffset(0s);
    device.setSources({});
}
