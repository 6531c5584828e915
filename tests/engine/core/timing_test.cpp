// Delayed calls, routines, fixed steps and time scale; the random source.
#include <gtest/gtest.h>

#include <set>

#include "TestComponents.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"

using namespace engine;
using coretest::journal;
using coretest::Recorder;

namespace {

// Drives worlds frame by frame and checks that delayed calls, routines and fixed steps all follow
// game time, then that seeded random draws repeat. A Ticker logs its own resumes and fixed steps,
// with a Recorder beside it where delayed calls are tested. The Recorder's journal is shared
// between tests, so those that count its entries clear it first.
class Ticker : public Component {
    TUMBRELIX_COMPONENT(Ticker)
  public:
    std::vector<double> wakes;  // game time of each resume
    int fixedSteps = 0;
    void fixedUpdate() override { ++fixedSteps; }
    // Left undisturbed it records near 0.5, 1.0 and 1.5, then ends. Each resume writes to this
    // component, so the routine must not outlive it.
    Routine run() {
        for (int i = 0; i < 3; ++i) {
            co_await waitSeconds(0.5);
            wakes.push_back(world().time().time);
        }
    }
};
TUMBRELIX_DESCRIBE(Ticker) {}

int countOf(const std::string& what) {
    return int(std::count(journal().begin(), journal().end(), what));
}

// Runs `seconds` of real time in 60 fps frames.
void runFor(World& w, double seconds) {
    // Adding 0.5 rounds to the nearest frame: 0.6 s gives 36 even if the product falls just short.
    int frames = int(seconds * 60 + 0.5);
    for (int i = 0; i < frames; ++i) w.frame(1.f / 60);
}

}  // namespace

class TimeScales : public ::testing::TestWithParam<float> {};

TEST_P(TimeScales, DelayedCallsRoutinesAndFixedStepsFollowScaledTime) {
    const float scale = GetParam();
    journal().clear();
    World world;
    world.setTimeScale(scale);
    auto& o = world.createObject("A");
    auto& r = o.addComponent<Recorder>();
    auto& t = o.addComponent<Ticker>();
    r.invoke("Ping", 1.0f);
    r.invoke("Hit", 0.5f, 0.5f, 1);  // repeating
    t.startRoutine(t.run());

    runFor(world, 1.0);  // one second of real time = `scale` seconds of game time
    EXPECT_NEAR(world.time().time, scale * 1.0, 1e-3);
    EXPECT_NEAR(t.fixedSteps, scale * 50, 1);
    if (scale == 0.f) {
        EXPECT_EQ(countOf("r.ping"), 0);
        EXPECT_EQ(r.hits, 0);
        EXPECT_TRUE(t.wakes.empty());
        EXPECT_EQ(t.fixedSteps, 0);
    } else if (scale == 1.f) {
        EXPECT_EQ(countOf("r.ping"), 1);
        EXPECT_EQ(r.hits, 2);  // at 0.5 and 1.0
        EXPECT_EQ(t.wakes.size(), 2u);
    } else {
        EXPECT_EQ(countOf("r.ping"), 1);
        EXPECT_EQ(r.hits, 4);  // 0.5, 1.0, 1.5, 2.0
        EXPECT_EQ(t.wakes.size(), 3u);
    }
    // A wait ends on a frame, not between two, so a wake may be off by one frame of scaled time.
    for (size_t i = 0; i < t.wakes.size(); ++i)
        EXPECT_NEAR(t.wakes[i], 0.5 * double(i + 1), 1.0 / 60 * scale + 1e-6);
}

// Another scale would land in the last branch, whose counts hold only for 2.
INSTANTIATE_TEST_SUITE_P(Scales, TimeScales, ::testing::Values(0.f, 1.f, 2.f));

TEST(Timing, PendingCallsAndRoutinesDieWithTheirComponent) {
    journal().clear();
    World world;
    auto& o = world.createObject("A");
    auto& r = o.addComponent<Recorder>();
    auto& t = o.addComponent<Ticker>();
    r.invoke("Ping", 0.3f);
    t.startRoutine(t.run());
    // Shows the call was pending, so the zero count below means it was dropped with its component.
    EXPECT_TRUE(r.isInvoking("Ping"));
    world.destroy(o);
    world.frame(1.f / 60);
    runFor(world, 2.0);
    EXPECT_EQ(countOf("r.ping"), 0);
    EXPECT_EQ(world.objectCount(), 0u);
}

TEST(Timing, CancelAndRoutinesStopWhenTheObjectIsDeactivated) {
    journal().clear();
    World world;
    auto& o = world.createObject("A");
    auto& r = o.addComponent<Recorder>();
    auto& t = o.addComponent<Ticker>();
    r.invoke("Ping", 0.3f);
    r.invoke("Hit", 0.3f, 0.f, 5);
    r.cancelInvoke("Ping");
    t.startRoutine(t.run());
    // Past the calls due at 0.3 and the first wake at 0.5, but short of the second at 1.0.
    runFor(world, 0.6);
    EXPECT_EQ(countOf("r.ping"), 0);
    EXPECT_EQ(r.hits, 5);
    EXPECT_EQ(t.wakes.size(), 1u);
    // No frame runs between the two switches: deactivating alone must end the routine, and
    // reactivating must not revive it.
    o.setActive(false);
    o.setActive(true);
    runFor(world, 2.0);
    EXPECT_EQ(t.wakes.size(), 1u);
}

TEST(Timing, LongFramesAreCappedInFixedSteps) {
    World world;
    auto& t = world.createObject("A").addComponent<Ticker>();
    world.frame(1.0f);  // a one-second hitch
    EXPECT_EQ(t.fixedSteps, 8);
    // One second holds 50 steps of 0.02 s but only 8 ran; the rest is dropped, as this frame adds
    // just one.
    world.frame(0.02f);
    EXPECT_EQ(t.fixedSteps, 9);
}

TEST(RandomSource, SeededDrawsRepeatAndStayInRange) {
    random::seed(42);
    std::vector<int> first;
    for (int i = 0; i < 100; ++i) first.push_back(random::range(0, 5));
    random::seed(42);
    std::set<int> seen;
    for (int i = 0; i < 100; ++i) {
        int v = random::range(0, 5);
        EXPECT_EQ(v, first[size_t(i)]);
        seen.insert(v);
    }
    // The upper bound is excluded for integers; the float draws below allow both ends.
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(random::range(3, 3), 3);
    for (int i = 0; i < 1000; ++i) {
        float f = random::range(-1.f, 1.f);
        EXPECT_GE(f, -1.f);
        EXPECT_LE(f, 1.f);
    }
}
