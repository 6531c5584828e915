// Physics components as scene files set them: fields by name, values out of range refused; and
// the shape sizes a collider reports.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

using namespace engine;
using namespace engine::physics;

namespace {
// What worldBounds says is what collides: rays along the object's axes meet the shape where its
// half extents end.
TEST(PhysicsBounds, WorldBoundsAreTheSimulatedShapeInWorldUnits) {
    // One shape and the bounds it should report. The collider is added through a function because
    // each row needs its own type and, for the first, its own size and offset.
    struct Case {
        const char* name;
        std::function<Collider&(GameObject&)> add;
        Vec3 scale;
        float turnY;        // degrees about Y
        bool underParent;   // the collider's object sits under a parent scaled 2
        Vec3 centre, half;  // expected, the object at (1, 2, 3)
    };
    // Expected halves are half the unscaled size times the scale that counts for the shape. The
    // sphere's 0.5 radius takes the largest axis, 3, giving 1.5 all round; the cylinder takes 2
    // across, giving 1, and 3 along Y, giving 1.5. A zero scale still leaves a half extent of
    // 0.001.
    const Case cases[] = {
        {"box with offset centre, scaled and turned",
         [](GameObject& o) -> Collider& {
             // Size (1, 2, 3) scaled by (2, 1, 0.5) is (2, 2, 1.5), so the halves are (1, 1,
             // 0.75). The offset 0.5 along X is scaled to 1, and the 90 degree turn about Y points
             // it along -Z, moving the centre from z = 3 to 2.
             auto& b = o.addComponent<BoxCollider>();
             b.setSize(Vec3(1.f, 2.f, 3.f));
             b.setCenter(Vec3(0.5f, 0.f, 0.f));
             return b;
         },
         Vec3(2.f, 1.f, 0.5f), 90.f, false, Vec3(1.f, 2.f, 2.f), Vec3(1.f, 1.f, 0.75f)},
        {"sphere takes the largest axis",
         [](GameObject& o) -> Collider& { return o.addComponent<SphereCollider>(); }, Vec3(1.f, 3.f, 2.f),
         0.f, false, Vec3(1.f, 2.f, 3.f), Vec3(1.5f)},
        {"cylinder: larger of X and Z across, Y along",
         [](GameObject& o) -> Collider& { return o.addComponent<CylinderCollider>(); }, Vec3(2.f, 3.f, 1.f),
         0.f, false, Vec3(1.f, 2.f, 3.f), Vec3(1.f, 1.5f, 1.f)},
        {"capsule squashed below two radii is a sphere",
         [](GameObject& o) -> Collider& { return o.addComponent<CapsuleCollider>(); }, Vec3(1.f, 0.5f, 1.f),
         0.f, false, Vec3(1.f, 2.f, 3.f), Vec3(0.5f)},
        {"box under a scaled parent",
         [](GameObject& o) -> Collider& { return o.addComponent<BoxCollider>(); }, Vec3(1.f), 0.f, true,
         Vec3(1.f, 2.f, 3.f), Vec3(1.f)},
        {"box flattened to nothing keeps a sliver",
         [](GameObject& o) -> Collider& { return o.addComponent<BoxCollider>(); }, Vec3(1.f, 0.f, 1.f), 0.f,
         false, Vec3(1.f, 2.f, 3.f), Vec3(0.5f, 0.001f, 0.5f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case, so the rays can meet no shape but this one.
        World w;
        PhysicsWorld& physics = PhysicsWorld::of(w);
        GameObject* parent = nullptr;
        if (c.underParent) {
            parent = &w.createObject("Parent");
            parent->transform().setLocalScale(Vec3(2.f));
        }
        GameObject& o = w.createObject("Shape", parent);
        // World position, not local: under the parent scaled 2, a local (1, 2, 3) would end up at
        // (2, 4, 6).
        o.transform().setPosition(Vec3(1.f, 2.f, 3.f));
        o.transform().setLocalRotation(angleAxis(c.turnY, Vec3(0.f, 1.f, 0.f)));
        o.transform().setLocalScale(c.scale);
        Collider& col = c.add(o);

        ColliderBounds b = col.worldBounds();
        EXPECT_NEAR(glm::length(b.center - c.centre), 0.f, 1e-5f);
        EXPECT_NEAR(glm::length(b.halfExtents - c.half), 0.f, 1e-6f);
        // A quaternion and its negative are the same rotation, so the sign of the dot product is
        // ignored.
        EXPECT_NEAR(std::abs(glm::dot(b.rotation, o.transform().rotation())), 1.f, 1e-6f);
        for (int axis = 0; axis < 3; ++axis) {
            Vec3 dir = b.rotation * Vec3(axis == 0, axis == 1, axis == 2);
            RaycastHit hit;
            // Starts 5 units outside the face and looks back at the centre: with a half extent of
            // 1 the ray begins 6 away and must travel 5. No frame has run, so the shape has to be
            // found without a step.
            ASSERT_TRUE(physics.raycast(b.center + dir * (b.halfExtents[axis] + 5.f), -dir, hit)) << axis;
            EXPECT_NEAR(hit.distance, 5.f, 2e-3f) << axis;
        }
    }
}

TEST(PhysicsFields, SceneFilesSetFieldsByNameAndBadValuesAreRejected) {
    World world;
    GameObject& o = world.createObject("Crate");
    auto& rb = o.addComponent<RigidBody>();
    auto& box = o.addComponent<BoxCollider>();
    auto& capsule = o.addComponent<CapsuleCollider>();
    LoadContext ctx;
    ctx.file = "test.json";
    // Looks the field up by name in the component's type info and reads the JSON value into it. A
    // failed assertion here leaves only the lambda, not the test.
    auto set = [&](Component& c, const char* field, const Json& value) {
        const FieldInfo* f = c.typeInfo().field(field);
        ASSERT_NE(f, nullptr) << field;
        f->read(c, value, ctx);
    };
    set(rb, "mass", 3);
    set(rb, "drag", 0.5);
    set(rb, "useGravity", false);
    set(rb, "isKinematic", true);
    set(rb, "velocity", Json::array({1, 2, 3}));
    set(box, "size", Json::array({1, 2, 3}));
    set(box, "isTrigger", true);  // from the Collider base
    set(box, "friction", 0.2);
    set(capsule, "height", 3);
    EXPECT_EQ(rb.mass(), 3.f);
    EXPECT_EQ(rb.drag(), 0.5f);
    EXPECT_FALSE(rb.useGravity());
    EXPECT_TRUE(rb.isKinematic());
    EXPECT_EQ(box.size(), Vec3(1.f, 2.f, 3.f));
    EXPECT_TRUE(box.isTrigger());
    EXPECT_EQ(box.friction(), 0.2f);
    EXPECT_EQ(capsule.height(), 3.f);

    struct Bad {
        Component* c;
        const char* field;
        Json value;
    };
    // Deriving from Bad lets the inner braces of each row fill the base and the last string fill
    // says.
    struct BadCase : Bad {
        const char* says;
    };
    // The rows sit on or just past the limits: mass refuses 0 itself, while drag is refused only
    // below 0. One zero among the three numbers is enough to refuse a size.
    const BadCase bad[] = {{{&rb, "mass", 0}, "expected a number above 0, found 0"},
                           {{&rb, "mass", -1}, "expected a number above 0, found -1"},
                           {{&rb, "drag", -0.1}, "expected a number of 0 or more, found -0.1"},
                           {{&box, "size", Json::array({1, 0, 1})}, "expected three numbers above 0"},
                           {{&box, "bounciness", 1.5}, "expected a number from 0 to 1, found 1.5"},
                           {{&capsule, "radius", 0}, "expected a number above 0"},
                           {{&rb, "mass", "heavy"}, "expected a number above 0, found \"heavy\""}};
    for (const BadCase& b : bad) {
        SCOPED_TRACE(b.field);
        try {
            set(*b.c, b.field, b.value);
            // Reached when the read did not throw, which includes a field name that was not found.
            ADD_FAILURE() << "accepted";
        } catch (const LoadError& e) {
            // Only part of the message is compared, so a row may leave out the value found, as the
            // radius row does.
            EXPECT_NE(std::string(e.what()).find(b.says), std::string::npos) << e.what();
        }
    }
    // A refused read must leave the earlier value whole: the size keeps its x and z too, though
    // those two numbers were valid.
    EXPECT_EQ(rb.mass(), 3.f);
    EXPECT_EQ(box.size(), Vec3(1.f, 2.f, 3.f));

    // Code gets a warning and keeps the old value.
    rb.setMass(-2.f);
    // Only y is out of range, yet none of the three numbers may be taken.
    box.setSize(Vec3(1.f, -1.f, 1.f));
    EXPECT_EQ(rb.mass(), 3.f);
    EXPECT_EQ(box.size(), Vec3(1.f, 2.f, 3.f));
}

}  // namespace
