// The physics system of a world: rigid bodies and colliders simulated by Bullet, stepped once per
// fixed step of the world, with contact and trigger reports and ray casts.
//
// It is added one way: PhysicsWorld::of(world) finds the world's physics system or adds it, and the
// first RigidBody or Collider that switches on calls it.
//
// Each fixed step (0.02 s of scaled game time) runs, in order:
//   1. transforms into the simulation: objects moved by their transforms since the last step carry
//      their colliders along (static, kinematic and trigger colliders follow; a dynamic body whose
//      transform was set is teleported); a scale change (or a collider moved on a child) resizes
//      the shapes in place, so the contacts that go on are not reported again;
//   2. pending changes (colliders and bodies added, removed or resized) are built;
//   3. exactly one simulation step of dt, without interpolation, so the same inputs give the same
//      results;
//   4. every dynamic body that moved writes its world pose back to its transform;
//   5. the step's reports are delivered (collected first, each checked for liveness before it goes
//      out), so handlers may destroy, deactivate or re-tag anything. A report carries the tags the
//      two sides had when the contact began.
//
// An object whose removal is asked for (World::destroy) leaves the simulation at once, subtree and
// all: no contact, trigger or ray hit after that call, although the object itself lives until the
// end of the frame. Both sides of the contact being reported when it happens still hear of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

#include "engine/core/Math.h"
#include "engine/core/World.h"

namespace engine::physics {

class Collider;
class RigidBody;
namespace detail {
class Simulation;
}

// Layers: one bit per GameObject layer (0..31). An object on a layer outside 0..31 matches no mask.
constexpr int kDefaultLayer = 0;
constexpr int kIgnoreRaycastLayer = 2;
constexpr int kAllLayers = ~0;
// Everything but the "ignore raycast" layer.
constexpr int kDefaultRaycastLayers = ~(1 << kIgnoreRaycastLayer);
constexpr int layerBit(int layer) {
    return layer >= 0 && layer < 32 ? int(1u << unsigned(layer)) : 0;
}

struct RaycastHit {
    Collider* collider = nullptr;
    GameObject* gameObject = nullptr;  // the collider's own object
    RigidBody* rigidbody = nullptr;    // the collider's body, nullptr for a static collider
    Vec3 point{0.f};
    Vec3 normal{0.f};  // surface normal at the point, unit length, facing the ray
    float distance = 0.f;
};

struct PhysicsStats {
    uint64_t steps = 0;
    double lastStepMs = 0.0;        // the last fixedStep, reports included
    double totalStepSeconds = 0.0;  // all fixedSteps so far
    size_t bodies = 0;              // simulation objects: bodies, static colliders, triggers
    uint64_t contactsReported = 0;  // contact and trigger beginnings so far
};

class PhysicsWorld : public System {
    struct Key {
        explicit Key() = default;
    };

  public:
    // The physics system of `world`, added on first use.
    static PhysicsWorld& of(World& world);

    // For of() alone, so that a world never gets a second physics system.
    PhysicsWorld(World& world, Key);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void fixedStep(float dt) override;
    void objectLeaving(GameObject& o) override;

    Vec3 gravity() const;
    void setGravity(const Vec3& g);  // default (0, -9.81, 0)

    // The first collider along the ray within maxDistance whose object's layer is in layerMask.
    // `direction` need not be unit length but must not be zero. A collider that contains the
    // origin is skipped, so a ray cast from inside an object sees past it (Bullet's ray test does
    // not report a convex shape the ray starts in, compound children included). Triggers are skipped unless
    // queriesHitTriggers is on. The ray sees colliders as of the last step plus everything built since; call
    // syncTransforms() first to see transforms moved since then. Returns false, with a warning for bad
    // arguments, when nothing is hit.
    bool raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
                 float maxDistance = std::numeric_limits<float>::infinity(),
                 int layerMask = kDefaultRaycastLayers);

    bool queriesHitTriggers() const;
    void setQueriesHitTriggers(bool on);

    // Brings the simulation up to date with the transforms and builds pending changes now rather
    // than at the start of the next step.
    void syncTransforms();

    const PhysicsStats& stats() const;

  private:
    friend class RigidBody;
    friend class Collider;
    std::unique_ptr<detail::Simulation> impl_;
};

}  // namespace engine::physics
