// The physics system's front: what the world and the game call, handed to the simulation.
#include "engine/physics/PhysicsWorld.h"

#include "engine/core/Log.h"
#include "engine/physics/detail/Convert.h"
#include "engine/physics/detail/Simulation.h"

namespace engine::physics {

// Passes the engine's calls to the detail::Simulation that impl_ owns, converting between the
// engine's vectors and Bullet's where needed. of() finds the world's physics system or adds it.
// setGravity() does more than forward: it checks the vector, sets the world's gravity and then
// goes over the dynamic bodies already built.
PhysicsWorld::PhysicsWorld(World& world, Key) : impl_(std::make_unique<detail::Simulation>(world)) {}
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld& PhysicsWorld::of(World& world) {
    PhysicsWorld* p = world.system<PhysicsWorld>();
    // Key is private to the class, so code that is neither the class nor a friend of it cannot
    // name the constructor's second argument.
    if (!p) p = &world.addSystem<PhysicsWorld>(world, Key{});
    return *p;
}

void PhysicsWorld::fixedStep(float dt) {
    impl_->step(dt);
}

void PhysicsWorld::objectLeaving(GameObject& o) {
    impl_->retire(o);
}

Vec3 PhysicsWorld::gravity() const {
    return detail::toVec(impl_->dynamics_.getGravity());
}

void PhysicsWorld::setGravity(const Vec3& g) {
    if (!detail::finite(g)) {
        log::warn("physics: gravity must be finite numbers; it stays as it was");
        return;
    }
    impl_->dynamics_.setGravity(detail::toBt(g));
    // Bullet updates awake bodies only; sleeping ones must fall too once woken.
    for (auto& r : impl_->records_)
        if (r->kind == detail::RecordKind::Dynamic && r->rb) {
            // Goes through setGravityOf() so that a body with useGravity off keeps zero gravity.
            // Records without a Bullet body yet get theirs in build().
            impl_->setGravityOf(*r);
            if (r->inWorld) r->rb->activate(true);
        }
}

bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance,
                           int layerMask) {
    return impl_->raycast(origin, direction, hit, maxDistance, layerMask);
}

bool PhysicsWorld::queriesHitTriggers() const {
    return impl_->queriesHitTriggers_;
}
void PhysicsWorld::setQueriesHitTriggers(bool on) {
    impl_->queriesHitTriggers_ = on;
}
void PhysicsWorld::syncTransforms() {
    impl_->syncTransforms();
}
const PhysicsStats& PhysicsWorld::stats() const {
    return impl_->stats_;
}

}  // namespace engine::physics
