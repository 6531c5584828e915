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
    ps.startSpeed = 0.f;
    auto& child = world.createObject("Sparks", &root);
    auto& sparks = child.addComponent<ParticleSystem>();
    sparks.burstCount = 5;
    sparks.maxParticles = 3;  // capped

    EXPECT_EQ(ps.particleCount(), 0u);
    ps.play();
    EXPECT_FALSE(ps.isEmitting());  // a burst alone is out at once
    EXPECT_EQ(ps.particleCount(), 30u);
    EXPECT_EQ(sparks.particleCount(), 3u);
    for (auto& p : ps.particles()) {
        EXPECT_LE(glm::length(p.position - Vec3(0, 2, 0)), ps.radius + 1e-5f);
        EXPECT_GE(p.lifetime, 0.25f - 1e-5f);
        EXPECT_LE(p.lifetime, 0.5f + 1e-5f);
    }
    ps.simulate(0.2f);
    EXPECT_EQ(ps.particleCount(), 30u);                   // none can have died yet
    EXPECT_LT(ps.particles()[0].position.y, 2.f - 0.1f);  // falling
    // Size and colour follow their keys over life.
    const Particle& p = ps.particles()[0];
    float t = p.age / p.lifetime;
    EXPECT_NEAR(ps.sizeOf(p), p.size * (1.f - t), 1e-5f);
    EXPECT_NEAR(ps.colourOf(p).a, 1.f - t, 1e-5f);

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
    ps.lifetime = 5.f;
    ps.lifetimeRandomness = 0.f;
    ps.destroyWhenDone = true;
    ps.play();
    for (int i = 0; i < 10; ++i) ps.simulate(0.1f);
    EXPECT_NEAR(double(ps.particleCount()), 10.0, 1.0);
    EXPECT_FALSE(ps.isEmitting());
    EXPECT_TRUE(ps.isPlaying());
    ps.simulate(0.5f);
    EXPECT_NEAR(double(ps.particleCount()), 10.0, 1.0);  // emission over; particles live on

    auto handle = o.handle();
    for (int i = 0; i < 400 && world.resolve(handle); ++i) world.frame(1.f / 60.f);
    EXPECT_EQ(world.resolve(handle), nullptr) << "the object goes once its particles have";
}

TEST(Animator, RecoilKicksBackAlongLocalZAndReturns) {
    World world;
    auto& cannon = world.createObject("Cannon");
    cannon.transform().setPosition({1, 1, 1});
    cannon.transform().setEulerAngles({0, 90, 0});  // local +Z now points along world +X
    auto& anim = cannon.addComponent<Animator>();
    anim.recoilDistance = 0.4f;
    const Vec3 rest = cannon.transform().position();
    const Vec3 back = cannon.transform().rotation() * Vec3(0, 0, 1);

    anim.play("Recoil");
    EXPECT_TRUE(anim.isPlaying());
    float furthest = 0.f;
    for (int i = 0; i < 10; ++i) {
        anim.advance(0.01f);
        Vec3 d = cannon.transform().position() - rest;
        furthest = std::max(furthest, glm::dot(d, back));
        EXPECT_LT(glm::length(d - back * glm::dot(d, back)), 1e-4f) << "moves along its own Z only";
    }
    EXPECT_NEAR(furthest, 0.4f, 0.05f);

    // Code may move the object mid-state; that move stays when the state ends.
    cannon.transform().setPosition(cannon.transform().position() + Vec3(0, 2, 0));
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
    anim.advance(1.0f);  // wrapped round to the same place
    EXPECT_NEAR(o.transform().localScale().x, 3.f, 1e-4f);
    EXPECT_TRUE(anim.isPlaying());
    anim.stop();
    EXPECT_NEAR(o.transform().localScale().x, 2.f, 1e-4f);
    EXPECT_NEAR(glm::length(o.transform().localEulerAngles()), 0.f, 1e-3f);
}
