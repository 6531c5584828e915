// Tweens along an object's own axis: where the object is at each point of its legs, on scaled
// time, and what ends them.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "platform/tweening/Tweens.h"

using namespace engine;
using platform::Ease;
using platform::Loop;
using platform::TweenId;
using platform::TweenPlan;
using platform::Tweens;

namespace {

// Compares by distance, since the positions are sums of float steps and rarely land on exact
// values. A failure prints the point actually reached.
void near(Vec3 a, Vec3 b, const std::string& what) {
    EXPECT_LT(glm::length(a - b), 1e-3f) << what << ": (" << a.x << ", " << a.y << ", " << a.z << ")";
}

// Frames of 0.1 s, so a 1 s leg is ten frames.
void run(World& w, int frames) {
    for (int i = 0; i < frames; ++i) w.frame(0.1f);
}

}  // namespace

// Each case gets a new world and a mover at (1, 2, 3). With a start off the origin, a tween that
// set the position to its offset, instead of adding to where the object stood, would fail.
TEST(Tweens, LegsLoopsAndEasingsPutTheObjectWhereTheyShould) {
    struct Case {
        const char* name;
        TweenPlan plan;
        int frames;
        // For "restart jumps back", 12 frames are 1.2 s: one full leg, then 0.2 of the next from
        // the start, so 0.2 * 4 = 0.8. For ping-pong, 1.5 s is halfway back, so 2. Three ping-pong
        // legs go 0 to 4, to 0, to 4 and stay there. In-quad at half time gives 0.5 * 0.5 * 4 = 1.
        float along;  // expected offset along the axis
        bool running;
    };
    const Case cases[] = {
        {"linear, half a leg", {0, 4.f, 1.f, Ease::Linear, Loop::Restart, 1}, 5, 2.f, true},
        {"once ends at its end", {0, 4.f, 1.f, Ease::Linear, Loop::Restart, 1}, 15, 4.f, false},
        {"ping-pong comes back",
         {0, 4.f, 1.f, Ease::Linear, Loop::PingPong, TweenPlan::kEndless},
         15,
         2.f,
         true},
        {"ping-pong after two legs",
         {0, 4.f, 1.f, Ease::Linear, Loop::PingPong, TweenPlan::kEndless},
         20,
         0.f,
         true},
        {"restart jumps back", {0, 4.f, 1.f, Ease::Linear, Loop::Restart, 3}, 12, 0.8f, true},
        {"a count of legs ends", {0, 4.f, 1.f, Ease::Linear, Loop::PingPong, 3}, 40, 4.f, false},
        {"in-quad is slow at first", {0, 4.f, 1.f, Ease::InQuad, Loop::Restart, 1}, 5, 1.f, true},
        {"out-quad is fast at first", {0, 4.f, 1.f, Ease::OutQuad, Loop::Restart, 1}, 5, 3.f, true},
        {"in-out-sine is halfway at half", {0, 4.f, 1.f, Ease::InOutSine, Loop::Restart, 1}, 5, 2.f, true},
        {"in-sine",
         {0, 4.f, 1.f, Ease::InSine, Loop::Restart, 1},
         5,
         4.f * (1.f - std::cos(0.785398f)),
         true},
        {"a leg of no time jumps", {0, 4.f, 0.f, Ease::Linear, Loop::Restart, 1}, 1, 4.f, false},
        // Runs at the shortest leg: 0.1 s is ten legs, back where it began (and one frame ends).
        {"a sliver of a leg runs at the floor",
         {0, 4.f, 1e-30f, Ease::Linear, Loop::PingPong, TweenPlan::kEndless},
         1,
         0.f,
         true},
        {"the floor still ends a count of legs",
         {0, 4.f, 1e-30f, Ease::Linear, Loop::PingPong, 3},
         1,
         4.f,
         false},
    };
    for (const Case& c : cases) {
        World w;
        auto& o = w.createObject("mover");
        o.transform().setLocalPosition({1, 2, 3});
        TweenId id = Tweens::of(w).moveAlongOwnAxis(o, c.plan);
        // An id of 0 means the plan was refused; nothing would move and the checks below would
        // mislead.
        ASSERT_NE(id, 0u) << c.name;
        run(w, c.frames);
        near(o.transform().localPosition(), Vec3(1.f + c.along, 2, 3), c.name);
        EXPECT_EQ(Tweens::of(w).isRunning(id), c.running) << c.name;
    }
}

TEST(Tweens, TheAxisIsTheObjectsOwnAndMovesAddToOthers) {
    World w;
    auto& o = w.createObject("turned");
    // The turn is about Z, so it redirects own X and leaves own Z alone. Both directions can then
    // be read from one position.
    o.transform().setLocalRotation(angleAxis(90.f, {0, 0, 1}));  // own X points along world Y
    auto& tweens = Tweens::of(w);
    tweens.moveAlongOwnAxis(o, {0, 2.f, 1.f, Ease::Linear, Loop::Restart, 1});
    tweens.moveAlongOwnAxis(o, {2, 1.f, 1.f, Ease::Linear, Loop::Restart, 1});  // own Z is world Z
    run(w, 5);
    // After five frames the object is at (0, 1, 0.5), and this puts it at (10, 1, 0.5). Five more
    // frames add (0, 1, 0.5), giving (10, 2, 1). A tween that wrote positions computed from its
    // start would lose the 10 or the other tween's share.
    o.transform().setLocalPosition(o.transform().localPosition() + Vec3(10, 0, 0));  // moved meanwhile
    run(w, 5);
    near(o.transform().localPosition(), Vec3(10, 2, 1), "both tweens and the outside move add up");
}

TEST(Tweens, TimeScaleZeroHoldsThemAndTheyEndWithTheirObjectOrWhenKilled) {
    World w;
    auto& tweens = Tweens::of(w);
    auto& held = w.createObject("held");
    auto& gone = w.createObject("gone");
    auto& killed = w.createObject("killed");
    // Along own Y, 1 unit in 1 s, so three frames give 0.3. It is endless, so a tween that stops
    // here was stopped from outside.
    const TweenPlan endless{1, 1.f, 1.f, Ease::Linear, Loop::PingPong, TweenPlan::kEndless};
    tweens.moveAlongOwnAxis(held, endless);
    TweenId goneId = tweens.moveAlongOwnAxis(gone, endless);
    TweenId killedId = tweens.moveAlongOwnAxis(killed, endless);
    run(w, 3);
    w.setTimeScale(0.f);
    // If these frames counted, the tween would be at 5.3 s, which is 0.7 on the way back, not 0.3.
    run(w, 50);
    near(held.transform().localPosition(), Vec3(0, 0.3f, 0), "time scale 0 stops it");
    w.setTimeScale(1.f);

    w.destroy(gone);
    EXPECT_TRUE(tweens.kill(killedId));
    // The first call already ended it, so a second finds nothing to end.
    EXPECT_FALSE(tweens.kill(killedId));
    run(w, 2);
    // Looked at only after frames have run since destroy, so this doesn't ask for the tween to end
    // within the destroy call itself.
    EXPECT_FALSE(tweens.isRunning(goneId));
    near(killed.transform().localPosition(), Vec3(0, 0.3f, 0), "killed where it stood");
    // Only the tween of held is left; the ones of the destroyed object and the killed one no
    // longer count.
    EXPECT_EQ(tweens.count(), 1u);
    EXPECT_EQ(tweens.killAllOf(held), 1);
    EXPECT_EQ(tweens.count(), 0u);
}

TEST(Tweens, SpecsThatCannotRunAreRefused) {
    World w;
    auto& o = w.createObject("o");
    // In turn: an axis above 2, an axis below 0, a distance that is not a number, an endless leg,
    // and a count of no legs. Each must give id 0.
    for (TweenPlan bad :
         {TweenPlan{3, 1.f}, TweenPlan{-1, 1.f}, TweenPlan{0, NAN}, TweenPlan{0, 1.f, INFINITY},
          TweenPlan{0, 1.f, 1.f, Ease::Linear, Loop::Restart, 0}})
        EXPECT_EQ(Tweens::of(w).moveAlongOwnAxis(o, bad), 0u);
    // Frames are run because a refused plan that was registered all the same would show only once
    // time passes.
    run(w, 3);
    near(o.transform().localPosition(), Vec3(0), "nothing moved");
}

TEST(PingPong, RisesFallsAndRepeats) {
    struct Case {
        float t, length, expected;
    };
    // The period is twice the length: 3.5 over 2 is 0.5 short of 4, so the value has fallen to
    // 0.5. Time before zero mirrors time after it, and a length of 0 gives 0.
    for (Case c : {Case{0, 1, 0}, Case{0.25f, 1, 0.25f}, Case{1, 1, 1}, Case{1.5f, 1, 0.5f}, Case{2, 1, 0},
                   Case{3.5f, 2, 0.5f}, Case{-0.25f, 1, 0.25f}, Case{5, 0, 0}})
        EXPECT_NEAR(pingPong(c.t, c.length), c.expected, 1e-5f) << c.t << " over " << c.length;
}
