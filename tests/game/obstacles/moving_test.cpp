// Hovering, spinning, sliding and throwing obstacles: where they are frame by frame, when they
// fall, and what one press throws.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "game/Module.h"
#include "game/obstacles/FlyingObstacles.h"
#include "game/obstacles/Flying_Obj_Move.h"
#include "game/obstacles/MovementScript.h"
#include "tests/game/GameTestSupport.h"

using namespace engine;
using game::FlyingObstacles;
using game::MovementAxis;
using game::MovementType;

namespace {

// At 50 frames a second, a speed of 90 degrees per second is 1.8 degrees a frame.
constexpr float kDt = 1.f / 50.f;

std::string str(Vec3 v) {
    return fmt::format("({:.4f}, {:.4f}, {:.4f})", v.x, v.y, v.z);
}
// The tolerance bounds the distance between the two points, not each coordinate. A miss is
// reported with both points and the test goes on.
void near(Vec3 a, Vec3 b, const std::string& what, float tol = 2e-3f) {
    EXPECT_LT(glm::length(a - b), tol) << what << ": " << str(a) << ", expected " << str(b);
}

// Gives each test a new world that it steps by hand: objects are built with flyer() or body(), the
// clock is run to a chosen moment with runTo(), and the positions are compared there.
class Moving : public ::testing::Test {
  protected:
    void SetUp() override {
        game::registerWithItsModules();
        gametest::freshProcess({540, 960});
        world = std::make_unique<World>();
        random::seed(7);
    }
    // Frames until the game clock reads `t` seconds.
    void runTo(double t) {
        while (world->time().time + kDt / 2 < t) frame();
    }
    // Opens the input's frame before the world updates, so a press made between two calls counts
    // as new in the next one only. runTo() loops on this and stops within half a step of its
    // target, so rounding in the summed clock adds or drops no frame.
    void frame() {
        input::current().beginFrame();
        world->frame(kDt);
    }
    // The position is local to the parent, or to the world without one. It is set before the
    // component is added, and the settings follow before any frame runs.
    FlyingObstacles& flyer(Vec3 at, MovementType type, MovementAxis axis, float radius, float speed,
                           GameObject* parent = nullptr) {
        auto& o = world->createObject("Flyer", parent);
        o.transform().setLocalPosition(at);
        auto& f = o.addComponent<FlyingObstacles>();
        f._MovementType = type;
        f._MovementAxis = axis;
        f.Radius = radius;
        f.MovementSpeed = speed;
        return f;
    }
    GameObject& body(const char* name, Vec3 at, bool gravity) {
        auto& o = world->createObject(name);
        o.transform().setPosition(at);
        o.addComponent<physics::BoxCollider>();
        o.addComponent<physics::RigidBody>().setUseGravity(gravity);
        return o;
    }
    // Searches through the rigid bodies, so an object without one is not found whatever its name.
    std::vector<GameObject*> named(const std::string& name) {
        std::vector<GameObject*> out;
        for (auto* b : world->findObjectsOfType<physics::RigidBody>())
            if (b->gameObject().name() == name) out.push_back(&b->gameObject());
        return out;
    }
    std::unique_ptr<World> world;
};

}  // namespace

// The target is the starting local position plus Radius along the axis: (0, 2, 0) and 3 along X
// give (3, 2, 0). The obstacle swings between the target and its negative, so the middle of the
// swing is the parent's origin and not the place where the obstacle was put.
TEST_F(Moving, LinearSwingsThroughTheParentsOriginInStepWithTheGameClock) {
    auto& parent = world->createObject("Level");
    parent.transform().setPosition({0, 0, -18});
    auto& swing = flyer({0, 2, 0}, MovementType::Linear, MovementAxis::X, 3.f, 0.5f, &parent);
    auto& twin = flyer({0, 2, 0}, MovementType::Linear, MovementAxis::X, 3.f, 0.5f, &parent);
    // The target here is (1, 1, 0) plus 2 along Y, which is (1, 3, 0). At speed 0 the swing stays
    // at its near end, (-1, -3, 0).
    auto& still = flyer({1, 1, 0}, MovementType::Linear, MovementAxis::Y, 2.f, 0.f, &parent);
    frame();
    near(still.transform().localPosition(), Vec3(-1, -3, 0), "speed 0 stands at minus the target");
    // One swing out and back takes 2 / speed = 4 s: the far end at 2 s, the near end at 4 s.
    runTo(2.0);
    // Time times speed is 2 * 0.5 = 1 here, one full leg. At 3 s it is 1.5, half way back, and at
    // 4 s it is 2, a whole round.
    near(swing.transform().localPosition(), Vec3(3, 2, 0), "the target point");
    runTo(3.0);
    near(swing.transform().localPosition(), Vec3(0, 0, 0), "through the parent's origin");
    runTo(4.0);
    near(swing.transform().localPosition(), Vec3(-3, -2, 0), "the mirror of the target point");
    EXPECT_EQ(swing.transform().localPosition(), twin.transform().localPosition()) << "in step";
    near(still.transform().localPosition(), Vec3(-1, -3, 0), "speed 0 still stands");

    // A late obstacle joins mid-swing, in step with the others.
    auto& late = flyer({0, 2, 0}, MovementType::Linear, MovementAxis::X, 3.f, 0.5f, &parent);
    runTo(5.0);
    near(late.transform().localPosition(), swing.transform().localPosition(), "a late one is in step");

    // A changed axis reaches the target one frame late.
    swing._MovementAxis = MovementAxis::Z;
    frame();
    near(swing.targetPosition(), Vec3(3, 2, 0), "still the old axis");
    frame();
    // Built from the starting position again, (0, 2, 0) plus 3 along Z, whatever point the swing
    // has reached.
    near(swing.targetPosition(), Vec3(0, 2, 3), "the new axis");
}

TEST_F(Moving, CircularTurnsAboutALineParallelToZ) {
    auto& round = flyer({4, 0, 0}, MovementType::Circular, MovementAxis::Y, 2.f, 90.f);  // 2 m from x = 2
    auto& origin = flyer({0, 3, 0}, MovementType::Circular, MovementAxis::X, 0.f, 90.f);
    auto& still = flyer({5, 1, 2}, MovementType::Circular, MovementAxis::X, 1.f, 0.f);
    frame();
    runTo(1.0);  // 50 frames of turning: 90 degrees
    // The start lies 2 to the right of the centre, and a quarter turn takes that offset from (2,
    // 0) to (0, 2). One frame's turn moves the object about 0.06, so a tolerance of 0.02 notices a
    // frame too many or too few.
    near(round.transform().position(), Vec3(2, 2, 0), "a quarter turn about (2, 0, z)", 0.02f);
    near(origin.transform().position(), Vec3(-3, 0, 0), "radius 0 circles the world z axis", 0.02f);
    EXPECT_NEAR(glm::degrees(glm::angle(round.transform().rotation())), 90.f, 0.5f) << "it turns as it goes";
    near(still.transform().position(), Vec3(5, 1, 2), "speed 0 does not turn");
}

TEST_F(Moving, AnyTouchLetsItFallEvenWhileItSwings) {
    physics::PhysicsWorld::of(*world);
    // Hovering at (0, 6, 0), swinging from x = -1 to 1 and back every 8 s.
    auto& at = world->createObject("HoverPoint");
    at.transform().setPosition({0, 6, 0});
    auto& hover = body("Hover", {0, 6, 0}, false);
    hover.transform().setParent(&at.transform());
    // Centres the swing on HoverPoint: the target becomes (1, 0, 0) in its space, and the height
    // of 6 comes from the parent alone.
    hover.transform().setLocalPosition({0, 0, 0});
    auto& f = hover.addComponent<FlyingObstacles>();
    f._MovementType = MovementType::Linear;
    f._MovementAxis = MovementAxis::X;
    f.Radius = 1.f;
    f.MovementSpeed = 0.25f;
    // At 0.6 s the swing has done 0.6 * 0.25 = 0.15 of its first leg, so it is at x = -1 + 2 *
    // 0.15 = -0.7, right under the block.
    body("Block", {-0.7f, 9, 0}, true);  // lands on it about 0.6 s in
    runTo(0.4);
    near(hover.transform().position(), Vec3(-0.8f, 6, 0), "it hovers on its swing until touched", 0.02f);
    EXPECT_FALSE(hover.getComponent<physics::RigidBody>()->useGravity());
    runTo(1.5);
    EXPECT_TRUE(hover.getComponent<physics::RigidBody>()->useGravity()) << "touched by a block";
    runTo(3.0);
    // Free fall over the 1.5 s since the last check would cover about 11 m, so asking for 3 m
    // leaves room for a slow start.
    EXPECT_LT(hover.transform().position().y, 6.f - 3.f) << "and it really falls, swing and all";
}

// Where several flags are set, one wins: the cases show X before Y for the slide, and Z before X
// and X before Y for the spin. The slide takes moveTime for each leg, out and back.
TEST_F(Moving, MovementScriptPicksOneAxisForEachAndDrawsItsSpeed) {
    struct Case {
        const char* name;
        bool rx, ry, rz, x, y, z;
        Vec3 spinAxis;   // own axis of the spin, zero for none
        Vec3 moveLocal;  // where the slide is after one leg
    };
    const Case cases[] = {
        {"X and Y move along X", false, false, false, true, true, false, Vec3(0), Vec3(2, 0, 0)},
        {"Y alone", false, false, false, false, true, false, Vec3(0), Vec3(0, 3, 0)},
        {"rotateX and rotateZ spin about Z", true, false, true, false, false, false, Vec3(0, 0, 1), Vec3(0)},
        {"rotateX and rotateY spin about X", true, true, false, false, false, false, Vec3(1, 0, 0), Vec3(0)},
        {"nothing set", false, false, false, false, false, false, Vec3(0), Vec3(0)},
    };
    for (const Case& c : cases) {
        // A new world for each case starts the clock at zero again, which both runTo() calls below
        // rely on.
        world = std::make_unique<World>();
        auto& o = world->createObject("Mover");
        auto& m = o.addComponent<game::MovementScript>();
        m.rotateX = c.rx, m.rotateY = c.ry, m.rotateZ = c.rz, m.X = c.x, m.Y = c.y, m.Z = c.z;
        m.rotVal = Vec2(45.f, 45.f);  // equal bounds: exactly that speed
        m.moveXVal = 2.f, m.moveYVal = 3.f, m.moveZVal = 4.f, m.moveTime = 1.f;
        runTo(1.0);
        EXPECT_FLOAT_EQ(m.rot, 45.f) << c.name;
        near(o.transform().localPosition(), c.moveLocal, c.name, 0.05f);
        const Quat q = o.transform().localRotation();
        // A rotation of zero has no meaningful axis, so these cases check the angle alone.
        if (c.spinAxis == Vec3(0)) {
            EXPECT_NEAR(glm::angle(q), 0.f, 1e-4f) << c.name;
        } else {
            EXPECT_NEAR(glm::degrees(glm::angle(q)), 45.f * 1.f, 1.5f) << c.name;
            // The absolute value accepts a spin either way round; only the line of the axis
            // matters.
            EXPECT_NEAR(std::fabs(glm::dot(glm::axis(q), c.spinAxis)), 1.f, 1e-3f) << c.name;
        }
        runTo(2.0);
        near(o.transform().localPosition(), Vec3(0), std::string(c.name) + ", back after two legs", 0.05f);
    }
}

TEST_F(Moving, OnePressThrowsOneCopyWithOnePush) {
    physics::PhysicsWorld::of(*world);
    Json crate = {
        {"name", "Crate"},
        {"components", Json::array({{{"type", "BoxCollider"}}, {{"type", "RigidBody"}, {"mass", 2.0}}})}};
    auto& thrower = world->createObject("Thrower");
    thrower.transform().setPosition({-5, 1, 0});
    thrower.addComponent<game::Flying_Obj_Move>().objthrown =
        Template{"crate", std::make_shared<const Json>(std::move(crate))};
    frame();
    auto& in = input::current();
    in.pointerPress({270, 480});
    frame();
    std::vector<GameObject*> crates = named("Crate");
    ASSERT_EQ(crates.size(), 1u);
    frame();
    frame();  // held down: no second throw
    EXPECT_EQ(named("Crate").size(), 1u);
    // 250 N and 550 N for one 0.02 s step on 2 kg: 2.5 and 5.5 m/s, less the gravity since.
    Vec3 v = crates[0]->getComponent<physics::RigidBody>()->velocity();
    EXPECT_NEAR(v.x, 2.5f, 0.05f);
    // Each step of gravity takes off 9.81 * 0.02, about 0.2 m/s. Three frames have run since the
    // press, and the bound allows for four steps.
    EXPECT_GT(v.y, 5.5f - 9.81f * 4 * kDt - 0.1f);
    EXPECT_LT(v.y, 5.5f);
    // The release gets a frame of its own, so the next press is a fresh one and not part of the
    // held one.
    in.pointerRelease({270, 480});
    frame();
    in.pointerPress({270, 480});
    frame();
    EXPECT_EQ(named("Crate").size(), 2u) << "a new press, a new throw";
}
