// A simulation record: one Bullet rigid body holding the compound of a RigidBody (all its colliders),
// a static collider of its own, or a trigger of its own (a trigger never joins a compound, since
// Bullet's "no contact response" is per object, not per child shape).
#pragma once

#include <btBulletDynamicsCommon.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/physics/detail/ShapeKey.h"

namespace engine::physics {
class Collider;
class RigidBody;
}  // namespace engine::physics

namespace engine::physics::detail {

class Simulation;

enum class RecordKind : uint8_t { Dynamic, Kinematic, Static, Trigger };

// A body that starts asleep spends its first steps awake, so that Bullet finds its contacts (a woken
// stack then stands on them, as one that settled and slept does). Once it has been at rest for two
// steps running it is ready to sleep, and Bullet puts its island to sleep when every body in it is;
// one that never comes to rest (put in the air, or hit within its first half second) carries on as
// any body.
enum class StartAsleep : uint8_t {
    No,
    Settling,
    Ready,   // at rest, waiting for the rest of its island
    Asleep,  // since then, untouched
};

struct Pose {
    Vec3 position{0.f};
    Quat rotation{1.f, 0.f, 0.f, 0.f};
    Vec3 scale{1.f};
    bool operator==(const Pose& o) const {
        return position == o.position && rotation == o.rotation && scale == o.scale;
    }
};

inline Pose readPose(const Transform& t) {
    return {t.position(), t.rotation(), t.lossyScale()};
}

// What change detection compares: a root object's values as stored, with no arithmetic to redo
// every step; the derived world pose for an object under a parent.
inline Pose poseKey(const Transform& t) {
    if (!t.parent()) return {t.localPosition(), t.localRotation(), t.localScale()};
    return readPose(t);
}

struct ColliderEntry {
    Collider* collider = nullptr;
    GameObject* object = nullptr;      // the collider's object
    GameObject* parentSeen = nullptr;  // its parent when built; static and trigger records follow reparenting
    bool onChild = false;              // on a descendant of the record's object
    Mat4 chain{1.f};                   // local matrices from the collider's object up to the record's object
    ShapeKey key;
    btTransform inBody = btTransform::getIdentity();  // the shape's frame in the Bullet body's frame
};

struct BodyRecord {
    Simulation* owner = nullptr;
    RecordKind kind = RecordKind::Static;
    GameObject* object = nullptr;  // whose transform places the record
    RigidBody* body = nullptr;     // the body (Dynamic, Kinematic) or a trigger's attached body
    std::vector<ColliderEntry> colliders;
    std::vector<BodyRecord*> triggers;  // trigger records attached to this body
    std::unique_ptr<btRigidBody> rb;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<btCollisionShape*> shapes;               // cached shapes this record holds
    btTransform comOffset = btTransform::getIdentity();  // object frame to Bullet body frame
    btTransform comOffsetInv = btTransform::getIdentity();
    bool hasComOffset = false;
    btVector3 unitInertia{0, 0, 0};        // compound inertia per unit mass
    btCollisionObject* ignored = nullptr;  // a trigger's own body, which it never reports
    Pose lastPose;
    size_t index = 0;  // in Simulation::records_
    bool inWorld = false;
    bool dirty = false;
    bool dead = false;
    bool hasChildColliders = false;
    bool badPoseWarned = false;
    StartAsleep startAsleep = StartAsleep::No;
    uint8_t settlingSteps = 0;  // steps taken while settling
    uint8_t restingSteps = 0;   // of those, at rest in a row
};

inline BodyRecord* recordOf(const btCollisionObject* o) {
    return o ? static_cast<BodyRecord*>(o->getUserPointer()) : nullptr;
}

}  // namespace engine::physics::detail
