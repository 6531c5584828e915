// Bodies that start asleep: a stack placed at rest sleeps until something touches it, and once
// woken moves as one placed awake.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/physics/PhysicsFixture.h"

using namespace engine;
using namespace engine::physics;
using physicstest::ContactLog;
using physicstest::Physics;

namespace {

// Blocks placed at rest in a stack start asleep where they were put; a ball that lands on the top
// one wakes the whole stack, which then moves as any stack does.
TEST_F(Physics, AStackPlacedAsleepStaysPutUntilABallWakesIt) {
    ground();
    std::vector<GameObject*> stack;
    for (int i = 0; i < 3; ++i) {
        GameObject& b = world.createObject("Block");
        b.transform().setLocalPosition(Vec3(0.f, 0.5f + float(i), 0.f));
        b.addComponent<BoxCollider>();
        b.addComponent<RigidBody>().setStartAsleep(true);
        stack.push_back(&b);
    }
    seconds(1.f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(stack[size_t(i)]->getComponent<RigidBody>()->isSleeping());
        EXPECT_NEAR(stack[size_t(i)]->transform().position().y, 0.5f + float(i), 1e-3f);
    }
    // From the side and above, fast: it strikes the top block and knocks it off.
    GameObject& shot = ball(Vec3(-3.f, 3.f, 0.f), 3.f);
    auto& rb = *shot.getComponent<RigidBody>();
    rb.setUseGravity(false);
    rb.setVelocity(Vec3(12.f, -0.5f, 0.f));
    seconds(0.5f);
    for (GameObject* b : stack) EXPECT_FALSE(b->getComponent<RigidBody>()->isSleeping()) << "the island woke";
    EXPECT_GT(stack[2]->transform().position().x, 1.f) << "the top block was knocked off";
}

// Only a body left alone where it can rest goes to sleep at the start: one sent off or pushed before
// it joins, or put in the air, moves; one without the field settles as before and stays awake.
TEST_F(Physics, ABodyGivenMotionBeforeItJoinsOrPutInTheAirStartsAwake) {
    ground();
    struct Case {
        const char* name;
        bool startAsleep;
        float y;
        std::function<void(RigidBody&)> before;
        bool asleepSoon;
        bool moves;
    };
    const auto alone = [](RigidBody&) {};
    const Case cases[] = {
        {"left alone", true, 0.5f, alone, true, false},
        {"given a velocity", true, 0.5f, [](RigidBody& b) { b.setVelocity(Vec3(2.f, 0.f, 0.f)); }, false,
         true},
        {"given a spin", true, 0.5f, [](RigidBody& b) { b.setAngularVelocity(Vec3(0.f, 3.f, 0.f)); }, false,
         true},
        {"pushed", true, 0.5f, [](RigidBody& b) { b.addForce(Vec3(0.f, 500.f, 0.f)); }, false, true},
        {"put in the air", true, 3.f, alone, false, true},
        {"without the field", false, 0.5f, alone, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& o = world.createObject("Block");
        o.transform().setLocalPosition(Vec3(0.f, c.y, 0.f));
        o.addComponent<BoxCollider>();
        auto& body = o.addComponent<RigidBody>();
        body.setStartAsleep(c.startAsleep);
        c.before(body);
        steps(10);
        EXPECT_EQ(body.isSleeping(), c.asleepSoon);
        const Quat turned = o.transform().rotation();
        const bool moved = glm::length(o.transform().position() - Vec3(0.f, c.y, 0.f)) > 1e-3f ||
                           std::abs(glm::dot(turned, Quat(1.f, 0.f, 0.f, 0.f))) < 0.9999f;
        EXPECT_EQ(moved, c.moves);
        world.destroyImmediate(o);
    }
}

// A block that started asleep, once woken, moves as the same block placed awake: a nudge that
// sets a column tipping slowly topples it, and does not leave it frozen mid-tip once the nudger is
// gone (Bullet puts a woken island back to sleep as soon as nothing awake touches it).
TEST_F(Physics, AWokenColumnTipsAsOnePlacedAwake) {
    ground();
    auto tip = [&](bool startAsleep, float x) {
        GameObject& c = world.createObject("Column");
        c.transform().setLocalPosition(Vec3(x, 1.f, 0.f));
        c.addComponent<BoxCollider>().setSize(Vec3(0.3f, 2.f, 0.3f));
        c.addComponent<RigidBody>().setStartAsleep(startAsleep);
        steps(30);  // settled, or asleep
        GameObject& nudger = ball(Vec3(x - 1.f, 1.8f, 0.f), 0.3f);
        auto& n = *nudger.getComponent<RigidBody>();
        n.setUseGravity(false);
        n.setVelocity(Vec3(2.5f, 0.f, 0.f));
        auto& log = nudger.addComponent<ContactLog>();
        for (int i = 0; i < 120 && log.hits.empty(); ++i) steps(1);
        world.destroyImmediate(nudger);
        seconds(1.5f);
        return std::abs(glm::angle(c.transform().rotation()));
    };
    const float awake = tip(false, -5.f);
    const float woken = tip(true, 5.f);
    ASSERT_GT(awake, 1.2f) << "the nudge topples a column placed awake";
    EXPECT_NEAR(woken, awake, 0.05f);
}

}  // namespace
