// Registering the physics module's component types, in one call.
#include "engine/physics/Module.h"

#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"

namespace engine::physics {

void registerModule() {
    // A type enters the registry on the first call of staticType(); later calls return it.
    RigidBody::staticType();
    Collider::staticType();
    BoxCollider::staticType();
    SphereCollider::staticType();
    CylinderCollider::staticType();
    CapsuleCollider::staticType();
}

}  // namespace engine::physics
