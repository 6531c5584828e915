// Physics: contact and trigger reports, forces, explosions, ray casts, gravity, stepping,
// and safety when reports change the world.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "tests/engine/physics/PhysicsFixture.h"

using namespace engine;
using namespace engine::physics;

namespace physicstest {

TUMBRELIX_DESCRIBE(ContactLog) {}

}  // namespace physicstest

using physicstest::ContactLog;

namespace {

using physicstest::Physics;

TEST_F(Physics, ContactBeginsOncePerTouchAndAgainAfterSeparating) {
    GameObject& g = ground();
    GameObject& b = ball(Vec3(0.f, 2.f, 0.f));
    auto& groundLog = g.addComponent<ContactLog>();
    auto& ballLog = b.addComponent<ContactLog>();

    seconds(1.5f);  // falls, lands, rests
    ASSERT_EQ(ballLog.hits.size(), 1u);
    ASSERT_EQ(groundLog.hits.size(), 1u);
    const Collision& c = ballLog.hits[0];
    EXPECT_EQ(c.collider, g.getComponent<BoxCollider>());
    EXPECT_EQ(c.gameObject, &g);
    EXPECT_EQ(c.body, &g);  // a static collider is its own body object
    EXPECT_NEAR(c.point.y, 0.f, 0.05f);
    EXPECT_GT(c.normal.y, 0.9f);            // towards the ball
    EXPECT_LT(c.relativeVelocity.y, -3.f);  // the ball was coming down
    EXPECT_EQ(groundLog.hits[0].gameObject, &b);
    EXPECT_LT(groundLog.hits[0].normal.y, -0.9f);
    EXPECT_NEAR(b.transform().position().y, 0.5f, 0.02f);

    b.getComponent<RigidBody>()->setPosition(Vec3(0.f, 3.f, 0.f));
    seconds(1.5f);
    EXPECT_EQ(ballLog.hits.size(), 2u);
    EXPECT_EQ(groundLog.hits.size(), 2u);
}

TEST_F(Physics, TriggerReportsEntryOnceAndPushesNothing) {
    ground();
    GameObject& zone = staticBox("Zone", Vec3(0.f, 3.f, 0.f), Vec3(4.f, 1.f, 4.f));
    zone.getComponent<BoxCollider>()->setIsTrigger(true);
    auto& zoneLog = zone.addComponent<ContactLog>();
    GameObject& b = ball(Vec3(0.f, 6.f, 0.f));
    auto& ballLog = b.addComponent<ContactLog>();

    seconds(2.f);
    ASSERT_EQ(zoneLog.entered.size(), 1u);
    EXPECT_EQ(zoneLog.entered[0], b.getComponent<SphereCollider>());
    EXPECT_TRUE(zoneLog.hits.empty());
    EXPECT_NEAR(b.transform().position().y, 0.5f, 0.02f);  // fell through onto the ground
    ASSERT_EQ(ballLog.hits.size(), 1u);                    // the ground only
    EXPECT_EQ(ballLog.hits[0].gameObject->name(), "Ground");

    // A trigger on a body rides along with it and never reports the body's own colliders.
    GameObject& carrier = ball(Vec3(8.f, 4.f, 0.f));
    GameObject& sensor = world.createObject("Sensor", &carrier);
    auto& sensorShape = sensor.addComponent<SphereCollider>();
    sensorShape.setRadius(1.5f);
    sensorShape.setIsTrigger(true);
    auto& sensorLog = sensor.addComponent<ContactLog>();
    EXPECT_EQ(sensorShape.attachedRigidbody(), carrier.getComponent<RigidBody>());
    seconds(2.f);
    ASSERT_EQ(sensorLog.entered.size(), 1u);
    EXPECT_EQ(sensorLog.entered[0]->gameObject().name(), "Ground");
    EXPECT_NEAR(carrier.transform().position().y, 0.5f, 0.02f);  // the trigger held nothing up
}

TEST_F(Physics, CompoundReportNamesColliderObjectAndBodyObjectOnceEach) {
    GameObject& g = ground();
    auto& groundLog = g.addComponent<ContactLog>();
    GameObject& body = world.createObject("Body");
    body.transform().setLocalPosition(Vec3(0.f, 2.f, 0.f));
    auto& rb = body.addComponent<RigidBody>();
    GameObject& part = world.createObject("Part", &body);
    part.transform().setLocalPosition(Vec3(1.f, 0.f, 0.f));
    auto& box = part.addComponent<BoxCollider>();
    GameObject& other = world.createObject("Other", &body);
    other.transform().setLocalPosition(Vec3(-1.f, 0.f, 0.f));
    other.addComponent<BoxCollider>();
    auto& bodyLog = body.addComponent<ContactLog>();
    auto& partLog = part.addComponent<ContactLog>();
    EXPECT_EQ(box.attachedRigidbody(), &rb);

    seconds(1.5f);
    // Both parts land: the ground hears of each, naming the part and the body apart.
    ASSERT_EQ(groundLog.hits.size(), 2u);
    for (const Collision& c : groundLog.hits) {
        EXPECT_EQ(c.body, &body);
        EXPECT_NE(c.gameObject, &body);
    }
    EXPECT_TRUE(groundLog.hits[0].gameObject == &part || groundLog.hits[1].gameObject == &part);
    EXPECT_EQ(partLog.hits.size(), 1u);  // its own collider's touch only
    EXPECT_EQ(bodyLog.hits.size(), 2u);  // every collider of the body
    // The compound rests level on its two parts.
    EXPECT_NEAR(part.transform().position().y, 0.5f, 0.03f);
    EXPECT_NEAR(other.transform().position().y, 0.5f, 0.03f);
}

TEST_F(Physics, ABodyUnderAnotherMovingBodyMovesOnlyAsItsOwnBodyDoes) {
    GameObject& outer = world.createObject("Outer");
    GameObject& inner = world.createObject("Inner", &outer);
    inner.transform().setLocalPosition(Vec3(3.f, 0.f, 0.f));
    inner.addComponent<SphereCollider>();
    inner.addComponent<RigidBody>();  // built before its parent's body
    outer.addComponent<SphereCollider>();
    outer.addComponent<RigidBody>().setVelocity(Vec3(0.f, 0.f, 2.f));
    seconds(0.5f);
    // Free fall: 25 steps of 0.02 s under 9.81 give y = -9.81 * 0.02^2 * (1 + ... + 25).
    const float fall = -9.81f * 0.02f * 0.02f * 325.f;
    EXPECT_NEAR(outer.transform().position().y, fall, 1e-3f);
    EXPECT_NEAR(inner.transform().position().y, fall, 1e-3f);
    EXPECT_NEAR(inner.transform().position().z, 0.f, 1e-4f);  // not carried along by its parent
    EXPECT_NEAR(outer.transform().position().z, 1.f, 1e-4f);
}

TEST_F(Physics, ForceModesChangeVelocityAsDocumented) {
    struct Case {
        ForceMode mode;
        float expected;  // change of speed from 10 units along x, mass 2, one step of 0.02 s
    };
    const Case cases[] = {{ForceMode::Force, 10.f * 0.02f / 2.f},
                          {ForceMode::Acceleration, 10.f * 0.02f},
                          {ForceMode::Impulse, 10.f / 2.f},
                          {ForceMode::VelocityChange, 10.f}};
    std::vector<RigidBody*> bodies;
    for (int i = 0; i < 4; ++i) bodies.push_back(&floatingBody(Vec3(float(i) * 5.f, 0.f, 0.f), 2.f));
    steps(1);  // built and at rest
    for (int i = 0; i < 4; ++i) bodies[i]->addForce(Vec3(10.f, 0.f, 0.f), cases[i].mode);
    steps(1);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(bodies[i]->velocity().x, cases[i].expected, 1e-5f);
        EXPECT_NEAR(bodies[i]->velocity().y, 0.f, 1e-6f);
    }
    steps(1);  // a continuous force acts for one step only
    EXPECT_NEAR(bodies[0]->velocity().x, cases[0].expected, 1e-5f);

    // Before the body is first built, too.
    RigidBody& fresh = floatingBody(Vec3(0.f, 10.f, 0.f), 4.f);
    fresh.addForce(Vec3(0.f, 0.f, 8.f));
    steps(1);
    EXPECT_NEAR(fresh.velocity().z, 8.f * 0.02f / 4.f, 1e-5f);
}

TEST_F(Physics, ExplosionPushesInsideItsRadiusAndTheUpwardModifierLifts) {
    RigidBody& near = floatingBody(Vec3(2.f, 0.f, 0.f), 1.f);
    RigidBody& far = floatingBody(Vec3(8.f, 0.f, 0.f), 1.f);
    RigidBody& lifted = floatingBody(Vec3(0.f, 0.f, 2.f), 1.f);
    steps(1);
    near.addExplosionForce(100.f, Vec3(0.f), 5.f, 0.f, ForceMode::Impulse);
    far.addExplosionForce(100.f, Vec3(0.f), 5.f, 0.f, ForceMode::Impulse);
    lifted.addExplosionForce(100.f, Vec3(0.f), 5.f, 1.f, ForceMode::Impulse);
    steps(1);
    // Full strength at the centre, falling linearly: 100 * (1 - 2/5).
    EXPECT_NEAR(near.velocity().x, 60.f, 1e-3f);
    EXPECT_NEAR(near.velocity().y, 0.f, 1e-4f);
    EXPECT_EQ(far.velocity(), Vec3(0.f));
    // From a centre shifted 1 down: along (0, 1, 2) / sqrt(5), same distance, same strength.
    EXPECT_NEAR(lifted.velocity().y, 60.f / std::sqrt(5.f), 1e-3f);
    EXPECT_NEAR(lifted.velocity().z, 120.f / std::sqrt(5.f), 1e-3f);
}

// A body moved by its transform between steps (a hovering block, a tween) is where a ray looks for it
// as soon as the transforms are synced, not only after the next step.
TEST_F(Physics, ARayFindsABodyMovedByItsTransformBeforeTheNextStep) {
    for (bool kinematic : {false, true}) {
        SCOPED_TRACE(kinematic ? "kinematic" : "dynamic");
        GameObject& mover = world.createObject("Mover");
        mover.addComponent<BoxCollider>();
        auto& body = mover.addComponent<RigidBody>();
        body.setUseGravity(false);
        body.setIsKinematic(kinematic);
        steps(1);
        mover.transform().setPosition(Vec3(20.f, 0.f, 0.f));
        physics.syncTransforms();
        RaycastHit hit;
        ASSERT_TRUE(physics.raycast(Vec3(20.f, 10.f, 0.f), Vec3(0.f, -1.f, 0.f), hit));
        EXPECT_EQ(hit.gameObject, &mover);
        EXPECT_FALSE(physics.raycast(Vec3(0.f, 10.f, 0.f), Vec3(0.f, -1.f, 0.f), hit)) << "not where it was";
        world.destroyImmediate(mover);
    }
}

// A body the last step carried away (a block knocked by the ball) is where a ray looks for it at
// once: a tap aimed at it must not pass through it because its bounds are still where it was.
TEST_F(Physics, ARayFindsABodyWhereTheLastStepKnockedIt) {
    GameObject& pane = world.createObject("Pane");
    pane.transform().setLocalPosition(Vec3(0.f, 0.f, -2.f));
    pane.addComponent<BoxCollider>().setSize(Vec3(3.f, 3.f, 0.2f));
    pane.addComponent<RigidBody>().setUseGravity(false);
    GameObject& shot = world.createObject("Shot");
    shot.addComponent<SphereCollider>().setRadius(0.2f);
    auto& rb = shot.addComponent<RigidBody>();
    rb.setUseGravity(false);
    steps(1);
    rb.setVelocity(Vec3(0.f, 0.f, -150.f));  // strikes the pane within the step
    steps(1);
    const float z = pane.transform().position().z;
    ASSERT_LT(z, -2.3f) << "the blow carried the pane past its old bounds";
    RaycastHit hit;
    ASSERT_TRUE(physics.raycast(Vec3(5.f, 0.f, z), Vec3(-1.f, 0.f, 0.f), hit, 20.f)) << "across it, z=" << z;
    EXPECT_EQ(hit.gameObject, &pane);
}

// After a step a ray tests each body where it now is; it must find exactly what it finds through the
// broadphase before the step: the same collider at the same distance, rays just inside edges included.
TEST_F(Physics, ARayAfterAStepFindsWhatItFoundBeforeIt) {
    struct Shape {
        const char* name;
        Vec3 pos;
        Vec3 eulerDeg;
        bool sphere;
    };
    const Shape shapes[] = {{"Box", {0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, false},
                            {"Tilted", {3.f, 1.f, -2.f}, {30.f, 45.f, 10.f}, false},
                            {"Ball", {-3.f, 0.5f, 1.f}, {0.f, 0.f, 0.f}, true},
                            {"Far", {0.f, 0.f, -12.f}, {0.f, 20.f, 0.f}, false}};
    for (const Shape& sh : shapes) {
        GameObject& o = world.createObject(sh.name);
        o.transform().setLocalPosition(sh.pos);
        o.transform().setLocalRotation(Quat(glm::radians(sh.eulerDeg)));
        if (sh.sphere)
            o.addComponent<SphereCollider>();
        else
            o.addComponent<BoxCollider>();
        o.addComponent<RigidBody>().setUseGravity(false);
    }
    // A compound: two parts under one body.
    GameObject& rig = world.createObject("Rig");
    rig.transform().setLocalPosition(Vec3(0.f, 4.f, -4.f));
    rig.addComponent<RigidBody>().setUseGravity(false);
    for (float x : {-1.f, 1.5f}) {
        GameObject& part = world.createObject(x < 0.f ? "Left" : "Right", &rig);
        part.transform().setLocalPosition(Vec3(x, 0.f, 0.f));
        part.addComponent<BoxCollider>();
    }
    struct Ray {
        Vec3 from, dir;
    };
    std::vector<Ray> rays;
    for (int i = 0; i < 24; ++i) {
        const float a = float(i) * 0.2618f;  // every 15 degrees
        rays.push_back(
            {Vec3(8.f * std::cos(a), 0.3f, 8.f * std::sin(a)), Vec3(-std::cos(a), 0.f, -std::sin(a))});
        rays.push_back({Vec3(-6.f + 0.5f * float(i), 10.f, -4.f), Vec3(0.f, -1.f, 0.f)});
    }
    rays.push_back({Vec3(0.49f, 5.f, 0.f), Vec3(0.f, -1.f, 0.f)});     // just inside a face of the box
    rays.push_back({Vec3(-0.49f, 5.f, 0.49f), Vec3(0.f, -1.f, 0.f)});  // just inside an edge
    rays.push_back({Vec3(0.f, 0.f, 5.f), Vec3(0.f, 0.f, -1.f)});       // through the box on to the far one
    auto cast = [&](std::vector<RaycastHit>& out) {
        out.clear();
        for (const Ray& r : rays) {
            RaycastHit hit;
            if (!physics.raycast(r.from, r.dir, hit, 40.f)) hit = RaycastHit{};
            out.push_back(hit);
        }
    };
    physics.syncTransforms();
    std::vector<RaycastHit> before, after;
    cast(before);
    steps(1);  // nothing moves, but the bounds are now those from before the step
    cast(after);
    int hits = 0;
    for (size_t i = 0; i < rays.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after[i].collider, before[i].collider);
        if (!before[i].collider) continue;
        ++hits;
        EXPECT_NEAR(after[i].distance, before[i].distance, 1e-3f);
        EXPECT_NEAR(glm::dot(after[i].normal, before[i].normal), 1.f, 1e-4f);
    }
    EXPECT_GT(hits, 30) << "most rays meet something";
}

TEST_F(Physics, RaySkipsTheColliderAroundItsOriginAndReportsTheNearer) {
    GameObject& around = staticBox("Around", Vec3(0.f), Vec3(2.f));
    GameObject& near = staticBox("Near", Vec3(0.f, 0.f, -5.f), Vec3(2.f));
    staticBox("Far", Vec3(0.f, 0.f, -10.f), Vec3(2.f));
    RaycastHit hit;
    ASSERT_TRUE(physics.raycast(Vec3(0.f), Vec3(0.f, 0.f, -1.f), hit));
    EXPECT_EQ(hit.gameObject, &near);
    EXPECT_EQ(hit.collider, near.getComponent<BoxCollider>());
    EXPECT_EQ(hit.rigidbody, nullptr);
    EXPECT_NEAR(hit.distance, 4.f, 1e-3f);
    EXPECT_NEAR(hit.point.z, -4.f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, 1.f, 1e-3f);

    // Also from the far side, with a sphere around the origin, and within a body's compound.
    ASSERT_TRUE(physics.raycast(Vec3(0.f, 0.f, -10.f), Vec3(0.f, 0.f, 1.f), hit));
    EXPECT_EQ(hit.gameObject, &near);
    EXPECT_NEAR(hit.distance, 4.f, 1e-3f);
    around.addComponent<SphereCollider>().setRadius(3.f);
    ASSERT_TRUE(physics.raycast(Vec3(0.f), Vec3(0.f, 0.f, -2.f), hit));
    EXPECT_EQ(hit.gameObject, &near);

    // Inside one part of a compound, looking at another: the hit names the part and the body.
    GameObject& rig = world.createObject("Rig");
    rig.transform().setLocalPosition(Vec3(0.f, 10.f, 0.f));
    auto& rigBody = rig.addComponent<RigidBody>();
    rigBody.setUseGravity(false);
    for (float z : {0.f, -3.f}) {
        GameObject& part = world.createObject(z == 0.f ? "Inner" : "Outer", &rig);
        part.transform().setLocalPosition(Vec3(0.f, 0.f, z));
        part.addComponent<CapsuleCollider>();
    }
    ASSERT_TRUE(physics.raycast(Vec3(0.f, 10.3f, 0.1f), Vec3(0.f, 0.f, -1.f), hit));
    EXPECT_EQ(hit.gameObject->name(), "Outer");
    EXPECT_EQ(hit.rigidbody, &rigBody);
    EXPECT_NEAR(hit.distance, 2.6f, 0.01f);  // a rounded shape: Bullet finds it to within millimetres

    EXPECT_FALSE(physics.raycast(Vec3(0.f), Vec3(0.f, 0.f, -1.f), hit, 3.5f));  // too short
    EXPECT_FALSE(physics.raycast(Vec3(0.f), Vec3(1.f, 0.f, 0.f), hit));         // nothing that way
    EXPECT_FALSE(physics.raycast(Vec3(0.f), Vec3(0.f), hit));                   // no direction
}

TEST_F(Physics, RayFollowsLayersScaleAndMovedColliders) {
    GameObject& near = staticBox("Near", Vec3(0.f, 0.f, -5.f), Vec3(2.f));
    GameObject& far = staticBox("Far", Vec3(0.f, 0.f, -10.f), Vec3(2.f));
    RaycastHit hit;

    near.setLayer(kIgnoreRaycastLayer);
    ASSERT_TRUE(physics.raycast(Vec3(0.f), Vec3(0.f, 0.f, -1.f), hit));
    EXPECT_EQ(hit.gameObject, &far);
    ASSERT_TRUE(physics.raycast(Vec3(0.f), Vec3(0.f, 0.f, -1.f), hit, 100.f, kAllLayers));
    EXPECT_EQ(hit.gameObject, &near);
    near.setLayer(5);
    ASSERT_TRUE(physics.raycast(Vec3(0.f), Vec3(0.f, 0.f, -1.f), hit, 100.f, kAllLayers & ~layerBit(5)));
    EXPECT_EQ(hit.gameObject, &far);
    EXPECT_FALSE(physics.raycast(Vec3(0.f), Vec3(0.f, 0.f, -1.f), hit, 100.f, layerBit(3)));
    near.setLayer(0);

    // Scale and moves reach the simulation at the next step.
    near.transform().setLocalScale(Vec3(2.f));
    far.transform().setLocalPosition(Vec3(0.f, 0.f, -7.f));
    steps(1);
    ASSERT_TRUE(physics.raycast(Vec3(0.f), Vec3(0.f, 0.f, -1.f), hit));
    EXPECT_NEAR(hit.distance, 3.f, 1e-3f);
    near.setActive(false);
    ASSERT_TRUE(physics.raycast(Vec3(0.f), Vec3(0.f, 0.f, -1.f), hit));
    EXPECT_EQ(hit.gameObject, &far);
    EXPECT_NEAR(hit.distance, 6.f, 1e-3f);

    // A kinematic body carries its collider along and pushes what it meets.
    GameObject& pusher = staticBox("Pusher", Vec3(0.f, 0.f, -3.f), Vec3(1.f));
    pusher.addComponent<RigidBody>().setIsKinematic(true);
    RigidBody& target = floatingBody(Vec3(3.f, 0.f, -3.f), 1.f);
    for (int i = 1; i <= 50; ++i) {
        pusher.transform().setLocalPosition(Vec3(0.1f * float(i), 0.f, -3.f));
        steps(1);
    }
    EXPECT_GT(target.position().x, 4.5f);
    EXPECT_GT(target.velocity().x, 1.f);
    ASSERT_TRUE(physics.raycast(Vec3(5.f, 5.f, -3.f), Vec3(0.f, -1.f, 0.f), hit));
    EXPECT_EQ(hit.gameObject, &pusher);
}

TEST_F(Physics, GravityCanBeSwitchedPerBodyWhileRunning) {
    RigidBody& body = floatingBody(Vec3(0.f, 5.f, 0.f), 1.f);
    RigidBody& falling = *ball(Vec3(5.f, 5.f, 0.f)).getComponent<RigidBody>();
    seconds(0.5f);
    EXPECT_EQ(body.position().y, 5.f);
    EXPECT_EQ(body.velocity(), Vec3(0.f));
    EXPECT_NEAR(falling.velocity().y, -9.81f * 0.5f, 0.01f);

    body.setUseGravity(true);
    falling.setUseGravity(false);
    seconds(0.5f);
    EXPECT_NEAR(body.velocity().y, -9.81f * 0.5f, 0.01f);
    EXPECT_NEAR(falling.velocity().y, -9.81f * 0.5f, 0.01f);  // keeps its speed, gains no more
}

TEST_F(Physics, NothingStepsAtTimeScaleZero) {
    RigidBody& body = *ball(Vec3(0.f, 5.f, 0.f)).getComponent<RigidBody>();
    world.setTimeScale(0.f);
    for (int i = 0; i < 30; ++i) world.frame(1.f / 60.f);
    EXPECT_EQ(physics.stats().steps, 0u);
    EXPECT_EQ(body.position().y, 5.f);
    world.setTimeScale(1.f);
    steps(1);
    EXPECT_EQ(physics.stats().steps, 1u);
    EXPECT_LT(body.position().y, 5.f);
}

TEST_F(Physics, ReportsSurviveHandlersThatDestroyOrSwitchThingsOff) {
    ground();
    // Each ball destroys and re-tags itself when it lands, and starts a new system of the world
    // while the world is stepping its systems.
    struct Extra : System {
        int* steps;
        explicit Extra(int* s) : steps(s) {}
        void fixedStep(float) override {
            if (steps) ++*steps;
        }
    };
    int extraSteps = 0;
    world.addSystem<Extra>(&extraSteps);
    GameObject& a = ball(Vec3(-2.f, 1.f, 0.f));
    GameObject& b = ball(Vec3(2.f, 1.f, 0.f));
    Handle ha = a.handle(), hb = b.handle();
    for (GameObject* o : {&a, &b})
        o->addComponent<ContactLog>().onHit = [](ContactLog& self, const Collision&) {
            self.world().destroy(self.gameObject());
            self.gameObject().setTag("Gone");
            self.world().addSystem<Extra>(nullptr);
        };
    seconds(1.f);
    EXPECT_EQ(world.resolve(ha), nullptr);
    EXPECT_EQ(world.resolve(hb), nullptr);
    EXPECT_EQ(extraSteps, 50);

    // Two balls meeting head on, each handler destroying the other at once: only the first
    // handler runs, and the destroyed ball's own delivery is skipped.
    GameObject& c = ball(Vec3(-2.f, 3.f, 0.f));
    GameObject& d = ball(Vec3(2.f, 3.f, 0.f));
    for (GameObject* o : {&c, &d}) {
        o->getComponent<RigidBody>()->setUseGravity(false);
        o->getComponent<RigidBody>()->setVelocity(Vec3(o == &c ? 5.f : -5.f, 0.f, 0.f));
    }
    int handled = 0;
    auto killOther = [&](ContactLog&, const Collision& col) {
        ++handled;
        world.destroyImmediate(*col.gameObject);
    };
    c.addComponent<ContactLog>().onHit = killOther;
    d.addComponent<ContactLog>().onHit = killOther;
    seconds(1.f);
    EXPECT_EQ(handled, 1);

    // A body switched off by a report leaves the simulation at once; its collider turns static.
    GameObject& e = ball(Vec3(0.f, 1.f, 4.f));
    e.addComponent<ContactLog>().onHit = [](ContactLog& self, const Collision&) {
        self.gameObject().getComponent<RigidBody>()->setEnabled(false);
    };
    seconds(1.f);
    EXPECT_EQ(e.getComponent<SphereCollider>()->attachedRigidbody(), nullptr);
    float y = e.transform().position().y;
    seconds(0.5f);
    EXPECT_EQ(e.transform().position().y, y);
}

TEST_F(Physics, EachSideHearsTheOtherSidesTagAsTheContactBegan) {
    // Both handlers re-tag their own object: whichever side hears second still gets the old tag.
    GameObject& g = ground();
    g.setTag("Obstacles");
    GameObject& b = ball(Vec3(0.f, 1.f, 0.f));
    b.setTag("Ball");
    auto untag = [](ContactLog& self, const Collision&) { self.gameObject().setTag("Untagged"); };
    auto& groundLog = g.addComponent<ContactLog>();
    auto& ballLog = b.addComponent<ContactLog>();
    groundLog.onHit = ballLog.onHit = untag;
    seconds(1.f);
    ASSERT_EQ(groundLog.hits.size(), 1u);
    ASSERT_EQ(ballLog.hits.size(), 1u);
    EXPECT_EQ(groundLog.hits[0].tag, "Ball");
    EXPECT_EQ(ballLog.hits[0].tag, "Obstacles");
}

// One frame may run several fixed steps (up to eight; a slow windowed frame runs five). What asks
// for its own removal in the first of them must not touch, enter or block anything in the others.
TEST_F(Physics, AnObjectAskedToGoLeavesTheSimulationAtOnce) {
    for (int stepsPerFrame : {5, 8}) {
        SCOPED_TRACE(stepsPerFrame);
        World w;
        PhysicsWorld& ph = PhysicsWorld::of(w);
        auto sphere = [&](const char* name, Vec3 at, Vec3 v, bool gravity) -> GameObject& {
            GameObject& o = w.createObject(name);
            o.transform().setLocalPosition(at);
            o.addComponent<SphereCollider>();
            auto& rb = o.addComponent<RigidBody>();
            rb.setUseGravity(gravity);
            rb.setVelocity(v);
            return o;
        };
        auto box = [&](const char* name, Vec3 at, Vec3 size, GameObject* parent = nullptr) -> GameObject& {
            GameObject& o = w.createObject(name, parent);
            o.transform().setLocalPosition(at);
            o.addComponent<BoxCollider>().setSize(size);
            return o;
        };
        // Two floor tiles under the bomb: it lands on both in the same step.
        GameObject& left = box("Left", Vec3(-1.f, -0.5f, 0.f), Vec3(2.f, 1.f, 2.f));
        GameObject& right = box("Right", Vec3(1.f, -0.5f, 0.f), Vec3(2.f, 1.f, 2.f));
        auto& leftLog = left.addComponent<ContactLog>();
        auto& rightLog = right.addComponent<ContactLog>();
        GameObject& bomb = sphere("Bomb", Vec3(0.f, 0.52f, 0.f), Vec3(0.f), true);
        // Its fuse: a trigger on a child, which must go with it.
        GameObject& fuse = box("Fuse", Vec3(0.f, 1.5f, 0.f), Vec3(1.f), &bomb);
        fuse.getComponent<BoxCollider>()->setIsTrigger(true);
        auto& fuseLog = fuse.addComponent<ContactLog>();
        int fuseEntered = 0;
        fuseLog.enteredCount = &fuseEntered;
        // A ball rolling in that would reach the bomb a few steps later, one falling through the fuse.
        GameObject& roller = sphere("Roller", Vec3(-2.35f, 0.56f, 0.f), Vec3(15.f, 0.f, 0.f), false);
        GameObject& dropper = sphere("Dropper", Vec3(0.f, 4.1f, 0.f), Vec3(0.f, -15.f, 0.f), false);
        auto& rollerLog = roller.addComponent<ContactLog>();
        w.frame(Time::kFixedStep);  // builds everything; the bomb lands in the next step
        ASSERT_TRUE(rollerLog.hits.empty());
        ASSERT_TRUE(leftLog.hits.empty() && rightLog.hits.empty() && fuseLog.entered.empty());

        bool rayHitBomb = true;
        auto& bombLog = bomb.addComponent<ContactLog>();
        size_t bombHits = 0;  // the log goes with the bomb
        bombLog.onHit = [&](ContactLog& self, const Collision&) {
            bombHits = self.hits.size();
            if (bombHits > 1) return;
            w.destroy(self.gameObject());
            RaycastHit hit;
            rayHitBomb =
                ph.raycast(Vec3(0.f, 0.5f, 3.f), Vec3(0.f, 0.f, -1.f), hit) && hit.gameObject == &bomb;
        };
        w.frame(Time::kFixedStep * float(stepsPerFrame));
        EXPECT_EQ(bombHits, 1u);  // one tile, not both
        EXPECT_EQ(leftLog.hits.size() + rightLog.hits.size(), 1u);
        EXPECT_FALSE(rayHitBomb);
        EXPECT_TRUE(rollerLog.hits.empty());
        EXPECT_NEAR(roller.getComponent<RigidBody>()->velocity().x, 15.f, 1e-3f);  // nothing in its way
        EXPECT_EQ(fuseEntered, 0);
        EXPECT_LT(dropper.transform().position().y, 2.9f);  // it did reach where the fuse was
        EXPECT_EQ(w.find("Bomb"), nullptr);
    }
}

// Shrinking or growing things that touch something keep touching it: one report, not one a step.
TEST_F(Physics, AScaleChangeResizesInPlaceAndAContactThatGoesOnIsReportedOnce) {
    struct Case {
        const char* name;
        Vec3 perFrame;  // the factor the scale takes every frame
        bool compound;
        bool scaleGround;
    };
    const Case cases[] = {
        {"box shrinking across", Vec3(0.98f, 1.f, 0.98f), false, false},
        {"box growing", Vec3(1.005f), false, false},
        {"compound shrinking across", Vec3(0.98f, 1.f, 0.98f), true, false},
        {"ground shrinking under it", Vec3(0.99f, 1.f, 0.99f), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        PhysicsWorld& ph = PhysicsWorld::of(w);
        GameObject& g = w.createObject("Ground");
        g.transform().setLocalPosition(Vec3(0.f, -0.5f, 0.f));
        g.transform().setLocalScale(Vec3(20.f, 1.f, 20.f));
        g.addComponent<BoxCollider>();
        GameObject& b = w.createObject("Block");
        b.transform().setLocalPosition(Vec3(0.f, 0.5f, 0.f));
        b.transform().setLocalScale(Vec3(2.f, 1.f, 2.f));
        if (c.compound) {
            for (float x : {-0.25f, 0.25f}) {
                GameObject& half = w.createObject("Half", &b);
                half.transform().setLocalPosition(Vec3(x, 0.f, 0.f));
                half.addComponent<BoxCollider>().setSize(Vec3(0.5f, 1.f, 1.f));
            }
        } else {
            b.addComponent<BoxCollider>();
        }
        b.addComponent<RigidBody>();
        auto& log = b.addComponent<ContactLog>();
        for (int i = 0; i < 30; ++i) w.frame(1.f / 60.f);  // lands and settles
        const size_t landed = log.hits.size();             // one per touching pair of shapes
        ASSERT_EQ(landed, c.compound ? 2u : 1u);
        GameObject& scaled = c.scaleGround ? g : b;
        for (int i = 0; i < 60; ++i) {
            scaled.transform().setLocalScale(scaled.transform().localScale() * c.perFrame);
            w.frame(1.f / 60.f);
        }
        EXPECT_EQ(log.hits.size(), landed);
        // The simulation sees the new size: a ray just inside the old edge misses a shrunk block.
        if (!c.scaleGround && c.perFrame.x < 1.f) {
            RaycastHit hit;
            ASSERT_TRUE(ph.raycast(Vec3(0.9f, 5.f, 0.f), Vec3(0.f, -1.f, 0.f), hit));
            EXPECT_EQ(hit.gameObject, &g);
        }
        EXPECT_NEAR(b.transform().position().y, 0.5f * b.transform().localScale().y, 0.03f);  // resting
    }

    // A trigger that grows around what it holds does not report it entering again.
    ground();
    GameObject& zone = staticBox("Zone", Vec3(0.f, 1.f, 0.f), Vec3(2.f));
    zone.getComponent<BoxCollider>()->setIsTrigger(true);
    auto& zoneLog = zone.addComponent<ContactLog>();
    ball(Vec3(0.f, 0.5f, 0.f));
    seconds(0.5f);
    ASSERT_EQ(zoneLog.entered.size(), 1u);
    for (int i = 0; i < 50; ++i) {
        zone.transform().setLocalScale(zone.transform().localScale() * 1.01f);
        steps(1);
    }
    EXPECT_EQ(zoneLog.entered.size(), 1u);
}

// A body moving several times its own size in one step sweeps its path: it meets a thin pane in
// its way instead of jumping over it between two steps.
TEST_F(Physics, FastBodiesDoNotPassThroughThinPanes) {
    struct Case {
        const char* name;
        bool sphere;
        bool paneMoves;  // a pane of its own body, as glass has, or a fixed one
    };
    for (const Case& c : {Case{"ball at a fixed pane", true, false}, Case{"ball at glass", true, true},
                          Case{"block at a fixed pane", false, false}}) {
        SCOPED_TRACE(c.name);
        World w;
        PhysicsWorld::of(w);
        GameObject& pane = w.createObject("Pane");
        pane.transform().setLocalPosition(Vec3(0.f, 0.f, -7.5f));  // between two steps
        pane.addComponent<BoxCollider>().setSize(Vec3(3.f, 3.f, 0.2f));
        if (c.paneMoves) pane.addComponent<RigidBody>().setUseGravity(false);
        GameObject& shot = w.createObject("Shot");
        if (c.sphere)
            shot.addComponent<SphereCollider>().setRadius(0.4f);
        else
            shot.addComponent<BoxCollider>().setSize(Vec3(0.5f));
        auto& rb = shot.addComponent<RigidBody>();
        rb.setUseGravity(false);
        rb.setVelocity(Vec3(0.f, 0.f, -150.f));  // 3 m a step
        auto& log = shot.addComponent<ContactLog>();
        for (int i = 0; i < 10; ++i) w.frame(Time::kFixedStep);
        EXPECT_EQ(log.hits.size(), 1u);
        if (!log.hits.empty()) {
            EXPECT_EQ(log.hits[0].gameObject, &pane);
        }
        EXPECT_GT(shot.transform().position().z, pane.transform().position().z);  // still on this side
    }
}

// A swept contact is kept until the next step; a body (or the pane it sweeps towards) that goes in
// between must take it along, or the next step releases a contact of something already freed. What
// stays sees it gone: no contact with it, one body fewer, and a ray that met it meets it no more.
TEST_F(Physics, ABodyThatGoesMidSweepLeavesNoContactBehind) {
    for (bool removeShot : {true, false}) {
        SCOPED_TRACE(removeShot ? "the shot goes" : "the pane goes");
        World w;
        PhysicsWorld& sim = PhysicsWorld::of(w);
        GameObject& pane = w.createObject("Pane");
        pane.transform().setLocalPosition(Vec3(0.f, 0.f, -2.f));
        pane.addComponent<BoxCollider>().setSize(Vec3(3.f, 3.f, 0.2f));
        pane.addComponent<RigidBody>().setUseGravity(false);
        GameObject& shot = w.createObject("Shot");
        shot.addComponent<SphereCollider>().setRadius(0.2f);
        auto& rb = shot.addComponent<RigidBody>();
        rb.setUseGravity(false);
        auto& paneLog = pane.addComponent<ContactLog>();
        auto& shotLog = shot.addComponent<ContactLog>();
        w.frame(Time::kFixedStep);
        rb.setVelocity(Vec3(0.f, 0.f, -150.f));  // the pane lies within its next sweep
        w.frame(Time::kFixedStep);

        GameObject& gone = removeShot ? shot : pane;
        const ContactLog& kept = removeShot ? paneLog : shotLog;
        const std::string goneName = gone.name();
        const size_t hitsBefore = kept.hits.size();
        const size_t bodiesBefore = sim.stats().bodies;
        // Down the shot's line for the shot, beside it (past the shot's edge) for the pane.
        const Vec3 from(removeShot ? 0.f : 1.f, 0.f, 5.f), down(0.f, 0.f, -1.f);
        RaycastHit hit;
        ASSERT_TRUE(sim.raycast(from, down, hit, 20.f));
        ASSERT_EQ(hit.gameObject, &gone);
        w.destroy(gone);
        for (int i = 0; i < 3; ++i) w.frame(Time::kFixedStep);  // crashed here under the sanitizers

        EXPECT_EQ(w.find(goneName), nullptr);
        EXPECT_EQ(sim.stats().bodies, bodiesBefore - 1);
        EXPECT_EQ(kept.hits.size(), hitsBefore) << "a contact was reported with what is gone";
        if (sim.raycast(from, down, hit, 20.f)) {
            ASSERT_NE(hit.gameObject, nullptr);
            EXPECT_NE(hit.gameObject->name(), goneName) << "the ray still meets what is gone";
        }
    }
}

}  // namespace
