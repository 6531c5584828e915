// The physics tests' fixture (a world of its own, stepped a fixed step a frame, and the bodies most
// tests stand on or throw) and the component that keeps the reports an object receives.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

namespace physicstest {

using namespace engine;
using namespace engine::physics;

// Keeps every report its object receives; an optional handler reacts to contacts.
class ContactLog : public Component {
    TUMBRELIX_COMPONENT(ContactLog)
  public:
    std::vector<Collision> hits;
    std::vector<Collider*> entered;
    std::function<void(ContactLog&, const Collision&)> onHit;
    int* enteredCount = nullptr;  // counts on after the log's object is gone
    void onCollisionEnter(const Collision& c) override {
        hits.push_back(c);
        if (onHit) onHit(*this, c);
    }
    void onTriggerEnter(Collider& c) override {
        entered.push_back(&c);
        if (enteredCount) ++*enteredCount;
    }
};

class Physics : public ::testing::Test {
  protected:
    World world;
    PhysicsWorld& physics = PhysicsWorld::of(world);

    // Frames of one fixed step each.
    void steps(int n) {
        for (int i = 0; i < n; ++i) world.frame(Time::kFixedStep);
    }
    void seconds(float s) { steps(int(s / Time::kFixedStep + 0.5f)); }

    GameObject& staticBox(const char* name, const Vec3& pos, const Vec3& size) {
        GameObject& o = world.createObject(name);
        o.transform().setLocalPosition(pos);
        o.addComponent<BoxCollider>().setSize(size);
        return o;
    }
    GameObject& ground() { return staticBox("Ground", Vec3(0.f, -0.5f, 0.f), Vec3(20.f, 1.f, 20.f)); }
    GameObject& ball(const Vec3& pos, float mass = 1.f) {
        GameObject& o = world.createObject("Ball");
        o.transform().setLocalPosition(pos);
        o.addComponent<SphereCollider>();
        o.addComponent<RigidBody>().setMass(mass);
        return o;
    }
    RigidBody& floatingBody(const Vec3& pos, float mass) {
        GameObject& o = ball(pos, mass);
        auto& rb = *o.getComponent<RigidBody>();
        rb.setUseGravity(false);
        return rb;
    }
};

}  // namespace physicstest
