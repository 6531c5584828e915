// The simulation settings that the physics system and the bare yardstick world share.
#include "engine/physics/detail/Tuning.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

namespace engine::physics::detail {

namespace {

btScalar combinedFriction(const btCollisionObject* a, const btCollisionObject* b) {
    return std::sqrt(std::max(btScalar(0), a->getFriction() * b->getFriction()));
}
btScalar combinedRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return std::max(a->getRestitution(), b->getRestitution());
}

}  // namespace

void configureWorld(btDiscreteDynamicsWorld& world) {
    world.setGravity(btVector3(0, kGravityY, 0));
    // Sleeping and static objects keep their boxes; whatever moves them outside a step refreshes them.
    world.setForceUpdateAllAabbs(false);
    gCalculateCombinedFrictionCallback = &combinedFriction;
    gCalculateCombinedRestitutionCallback = &combinedRestitution;
}

void configureCcd(btRigidBody& body, float innerRadius) {
    // Below the sphere's own radius per step there is nothing to jump over; the swept sphere stays
    // a little inside the shape so that it never stops the body short of a real touch.
    body.setCcdMotionThreshold(innerRadius);
    body.setCcdSweptSphereRadius(innerRadius * 0.9f);
}

}  // namespace engine::physics::detail
