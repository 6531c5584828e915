// Particle bursts and keyframed animator states, stepped by hand.
#include <gtest/gtest.h>

#include "RenderTest.h"
#include "engine/render/Animator.h"
#include "engine/render/ParticleSystem.h"

using namespace engine;
using namespace engine::render;

TEST(Particles, BurstLivesItsLifetimeAndChildrenPlayAlong) {
    World world;
    auto& root = world.createObject("Blast");
    root.transform().setPosition({0, 2, 0});
    auto& ps = root.addComponent<ParticleSystem>();
    ps.burstCount = 30;
    ps.lifetime = 0.5f;
    ps.lifetimeRandomness = 0.5f;
    ps.gravity = 1.f;
    // Without a start speed the particles appear inside the emitter's radius and gravity alone
    // moves them, which makes the position checks below possible.
    ps.startSpeed = 0.f;
    auto& child = world.createObject("Sparks", &root);
    auto& sparks = child.addComponent<ParticleSystem>();
    sparks.burstCount = 5;
    sparks.maxParticles = 3;  // capped

    EXPECT_EQ(ps.particleCount(), 0u);
    // Called on the root only. The child's system starts with it, and its burst of 5 is cut to its
    // limit of 3.
    ps.play();
    EXPECT_FALSE(ps.isEmitting());  // a burst alone is out at once
    EXPECT_EQ(ps.particleCount(), 30u);
    EXPECT_EQ(sparks.particleCount(), 3u);
    for (auto& p : ps.particles()) {
        EXPECT_LE(glm::length(p.position - Vec3(0, 2, 0)), ps.radius + 1e-5f);
        // A randomness of 0.5 may take away up to half of the lifetime, so values lie between 0.25
        // and 0.5 s.
        EXPECT_GE(p.lifetime, 0.25f - 1e-5f);
        EXPECT_LE(p.lifetime, 0.5f + 1e-5f);
    }
    // 0.2 s is shorter than the shortest possible lifetime of 0.25 s.
    ps.simulate(0.2f);
    EXPECT_EQ(ps.particleCount(), 30u);                   // none can have died yet
    EXPECT_LT(ps.particles()[0].position.y, 2.f - 0.1f);  // falling
    // Size and colour follow their keys over life.
    const Particle& p = ps.particles()[0];
    // No keys were set, so this checks the default ones: size and alpha both fall in a straight
    // line to zero. At t = 0.4 a particle has 0.6 of its starting size.
    float t = p.age / p.lifetime;
    EXPECT_NEAR(ps.sizeOf(p), p.size * (1.f - t), 1e-5f);
    EXPECT_NEAR(ps.colourOf(p).a, 1.f - t, 1e-5f);

    // The total of 0.51 s is just past the longest possible lifetime, so every particle must be
    // gone.
    ps.simulate(0.31f);
    EXPECT_EQ(ps.particleCount(), 0u);
    EXPECT_FALSE(ps.isPlaying());
}

TEST(Particles, RateEmitsForTheDurationAndDestroysWhenDone) {
    World world;
    auto& o = world.createObject("Smoke");
    auto& ps = o.addComponent<ParticleSystem>();
    ps.burstCount = 0;
    ps.rate = 10.f;
    ps.duration = 1.f;
    // Much longer than the emission, so no particle dies while the emitted ones are being counted.
    ps.lifetime = 5.f;
    ps.lifetimeRandomness = 0.f;
    ps.destroyWhenDone = true;
    ps.play();
    for (int i = 0; i < 10; ++i) ps.simulate(0.1f);
    // A rate of 10 for 1 s gives about 10. The tolerance of one allows for ten steps of 0.1 not
    // adding up to exactly 1 in floating point.
    EXPECT_NEAR(double(ps.particleCount()), 10.0, 1.0);
    EXPECT_FALSE(ps.isEmitting());
    EXPECT_TRUE(ps.isPlaying());
    ps.simulate(0.5f);
    EXPECT_NEAR(double(ps.particleCount()), 10.0, 1.0);  // emission over; particles live on

    auto handle = o.handle();
    // 1.5 s have been simulated, and a particle emitted at 1 s lives until 6 s. That leaves about
    // 270 frames, well within the limit of 400. The loop asks the handle each time because the
    // object may vanish in any frame.
    for (int i = 0; i < 400 && world.resolve(handle); ++i) world.frame(1.f / 60.f);
    EXPECT_EQ(world.resolve(handle), nullptr) << "the object goes once its particles have";
}

TEST(Particles, DelayedBurstSpinningPuffsAndStreakingSparks) {
    World world;
    auto& root = world.createObject("Blast");
    auto& flash = root.addComponent<ParticleSystem>();
    flash.burstCount = 1;
    flash.lifetime = 0.05f;
    flash.lifetimeRandomness = 0.f;
    flash.destroyWhenDone = true;
    auto& child = world.createObject("Smoke", &root);
    auto& smoke = child.addComponent<ParticleSystem>();
    smoke.burstCount = 6;
    smoke.startDelay = 0.3f;
    smoke.startSpeed = 4.f;
    // With no spread in speed each puff flies at exactly 4, which the streak length below relies
    // on: 4 * 0.1 = 0.4.
    smoke.speedRandomness = 0.f;
    smoke.lifetime = 1.f;
    smoke.lifetimeRandomness = 0.f;
    smoke.spinSpeed = 90.f;
    smoke.stretch = 0.1f;

    flash.play();
    EXPECT_EQ(smoke.particleCount(), 0u);
    EXPECT_TRUE(smoke.isPlaying()) << "a pending burst counts as playing";
    // The flash is long gone while the smoke still waits: the object must wait for it too.
    auto handle = root.handle();
    // After 0.2 s the flash, with its 0.05 s lifetime, is over, but the smoke's delay of 0.3 s is
    // not. Looking only at its own particles, the root would already have destroyed itself and the
    // waiting child.
    for (int i = 0; i < 12; ++i) world.frame(1.f / 60.f);  // 0.2 s
    ASSERT_NE(world.resolve(handle), nullptr);
    EXPECT_EQ(flash.particleCount(), 0u);
    EXPECT_EQ(smoke.particleCount(), 0u);
    // Twenty frames in all make 0.33 s, so the burst is out and its particles are still very
    // young.
    for (int i = 0; i < 8; ++i) world.frame(1.f / 60.f);  // past 0.3 s
    ASSERT_EQ(smoke.particleCount(), 6u);
    EXPECT_FALSE(smoke.isEmitting());

    std::vector<float> spins;
    for (const Particle& p : smoke.particles()) {
        // The field is in degrees per second while the particle holds radians. The rate may have
        // either sign, hence the absolute value.
        EXPECT_LE(std::abs(p.spinRate), glm::radians(90.f) + 1e-5f);
        spins.push_back(p.spin);
        // The streak covers the last `stretch` seconds of flight.
        EXPECT_NEAR(glm::length(smoke.trailOf(p)), 0.4f, 1e-4f);
        EXPECT_NEAR(glm::dot(glm::normalize(smoke.trailOf(p)), glm::normalize(p.velocity)), 1.f, 1e-4f);
    }
    // Spins are compared by index, so no puff may die in this step. They are about 0.53 s old
    // after it and live for 1 s.
    smoke.simulate(0.5f);
    for (size_t i = 0; i < spins.size(); ++i)
        EXPECT_NEAR(smoke.particles()[i].spin, spins[i] + smoke.particles()[i].spinRate * 0.5f, 1e-4f);
    // The trail is worked out when asked for, so the change shows at once on particles already in
    // flight.
    smoke.stretch = 0.f;
    EXPECT_EQ(smoke.trailOf(smoke.particles()[0]), Vec3(0.f)) << "round sprites carry no trail";

    for (int i = 0; i < 120 && world.resolve(handle); ++i) world.frame(1.f / 60.f);
    EXPECT_EQ(world.resolve(handle), nullptr);
}

TEST(Particles, SpriteTexturesAreSolidInTheMiddleAndClearAtTheRim) {
    // A rim that is not clear shows every sprite as a square.
    for (const char* name : {"particle", "smoke", "flash"}) {
        const Image& img = findTexture(name)->image();
        const int n = img.width - 1, mid = img.width / 2;
        // The four corners and the middle of each edge. Alpha must be exactly zero there, with no
        // tolerance.
        for (auto [x, y] : {std::pair{0, 0}, {n, 0}, {0, n}, {n, n}, {mid, 0}, {0, mid}, {n, mid}, {mid, n}})
            EXPECT_EQ(img.at(x, y).a, 0.f) << name << " at " << x << "," << y;
        EXPECT_GT(img.at(mid, mid).a, 0.8f) << name;
    }
}

TEST(Animator, RecoilKicksBackAlongLocalZAndReturns) {
    World world;
    auto& cannon = world.createObject("Cannon");
    cannon.transform().setPosition({1, 1, 1});
    cannon.transform().setEulerAngles({0, 90, 0});  // local +Z now points along world +X
    auto& anim = cannon.addComponent<Animator>();
    anim.recoilDistance = 0.4f;
    // Rest position and direction are read before playing, because the animator moves this same
    // transform.
    const Vec3 rest = cannon.transform().position();
    const Vec3 back = cannon.transform().rotation() * Vec3(0, 0, 1);

    // No state was added to the list, so this name has to work without any data.
    anim.play("Recoil");
    EXPECT_TRUE(anim.isPlaying());
    float furthest = 0.f;
    for (int i = 0; i < 10; ++i) {
        anim.advance(0.01f);
        Vec3 d = cannon.transform().position() - rest;
        furthest = std::max(furthest, glm::dot(d, back));
        // Subtracting the part of the movement along the recoil axis leaves the sideways part,
        // which must be almost nothing.
        EXPECT_LT(glm::length(d - back * glm::dot(d, back)), 1e-4f) << "moves along its own Z only";
    }
    EXPECT_NEAR(furthest, 0.4f, 0.05f);

    // Code may move the object mid-state; that move stays when the state ends.
    cannon.transform().setPosition(cannon.transform().position() + Vec3(0, 2, 0));
    // One more second lets the state run out. The end position keeps the 2 added above, so the
    // animator must take back only its own offset and not restore a saved pose.
    for (int i = 0; i < 100; ++i) anim.advance(0.01f);
    EXPECT_FALSE(anim.isPlaying());
    EXPECT_LT(glm::length(cannon.transform().position() - (rest + Vec3(0, 2, 0))), 1e-4f);
    EXPECT_EQ(anim.currentState(), "");

    anim.play("NoSuchState");  // warns; nothing moves
    EXPECT_FALSE(anim.isPlaying());
}

TEST(Animator, DataStatesLoopAndStopLeavesNoOffset) {
    World world;
    auto& o = world.createObject("Button");
    // A base scale other than 1 shows that key scales multiply the object's own: 2 * 1.5 = 3 at
    // the middle key.
    o.transform().setLocalScale({2, 2, 2});
    auto& anim = o.addComponent<Animator>();
    AnimationState pulse;
    pulse.name = "Pulse";
    pulse.loop = true;
    pulse.keys = {{0.f, Vec3(0.f), Vec3(0.f), Vec3(1.f)},
                  {0.5f, Vec3(0.f), Vec3(0, 0, 30), Vec3(1.5f)},
                  {1.f, Vec3(0.f), Vec3(0.f), Vec3(1.f)}};
    anim.states.push_back(pulse);
    anim.play("Pulse");
    anim.advance(0.5f);
    EXPECT_NEAR(o.transform().localScale().x, 3.f, 1e-4f);
    EXPECT_NEAR(o.transform().localEulerAngles().z, 30.f, 1e-3f);
    // The time is now 1.5 s in a loop of 1 s, which falls on 0.5 s again, the middle key.
    anim.advance(1.0f);  // wrapped round to the same place
    EXPECT_NEAR(o.transform().localScale().x, 3.f, 1e-4f);
    EXPECT_TRUE(anim.isPlaying());
    // Stopping mid-pulse has to put back the scale of 2 and the zero rotation, or the offset would
    // stay on the object.
    anim.stop();
    EXPECT_NEAR(o.transform().localScale().x, 2.f, 1e-4f);
    EXPECT_NEAR(glm::length(o.transform().localEulerAngles()), 0.f, 1e-3f);
}
