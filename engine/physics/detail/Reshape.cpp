// New sizes and frames in place for a record already in the world, so that its contacts carry on.
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/detail/Convert.h"
#include "engine/physics/detail/Simulation.h"

namespace engine::physics::detail {

// Gives a record already in the world new shapes, mass and pose while its body stays in.
// syncTransforms calls it when an object's scale changes or a child collider shifts. The checks
// come first and leave the shapes alone; then the colliders are framed anew, and offset, mass,
// transform and broadphase box follow in that order. A record whose colliders no longer match its
// Bullet shape is marked dirty for the next flush instead.
void Simulation::reshape(BodyRecord& r) {
    const size_t n = r.colliders.size();
    const bool fits = r.inWorld && n > 0 && (n > 1) == bool(r.compound) &&
                      (!r.compound || r.compound->getNumChildShapes() == int(n));
    if (!fits) {
        markDirty(r);
        return;
    }
    Transform& t = r.object->transform();
    Pose pose = readPose(t);
    if (!finite(pose.position) || !finite(pose.rotation) || !finite(pose.scale)) {
        warnBadPose(r);
        return;
    }
    btRigidBody& rb = *r.rb;
    const bool dynamic = r.kind == RecordKind::Dynamic;
    const float mass = dynamic ? r.body->mass_ : 0.f;
    btVector3 inertia(0, 0, 0);
    std::vector<btCollisionShape*> old;
    // The old shapes stay held until the new ones are acquired, so an unchanged key keeps its
    // shape: a count of 1 goes to 2 and back, never to 0.
    old.swap(r.shapes);
    frameColliders(r, pose);
    r.comOffset.setIdentity();
    if (n == 1) {
        ColliderEntry& e = r.colliders[0];
        btCollisionShape* shape = shapes_.acquire(e.key);
        r.shapes.push_back(shape);
        // The body's frame sits on the lone collider, so its offset moves to the record.
        r.comOffset = e.inBody;
        e.inBody.setIdentity();
        // Same kind of shape, so the pair's collision algorithm and its manifold stay valid.
        rb.setCollisionShape(shape);
        if (dynamic) shape->calculateLocalInertia(mass, inertia);
    } else {
        btCompoundShapeChild* children = r.compound->getChildList();
        for (size_t i = 0; i < n; ++i) {
            btCollisionShape* s = shapes_.acquire(r.colliders[i].key);
            r.shapes.push_back(s);
            // Swapped in place: a revision change would make Bullet drop the children's contacts.
            children[i].m_childShape = s;
            children[i].m_childMargin = s->getMargin();
            r.compound->updateChildTransform(int(i), r.colliders[i].inBody, false);
        }
        // Needed once here because each updateChildTransform was told to skip it.
        r.compound->recalculateLocalAabb();
        if (dynamic) inertia = principalLayout(r, mass);
    }
    for (auto* s : old) shapes_.release(s);
    r.hasComOffset = !(r.comOffset == btTransform::getIdentity());
    r.comOffsetInv = r.comOffset.inverse();
    if (dynamic) {
        rb.setMassProps(mass, inertia);
        rb.updateInertiaTensor();
        setCcd(r);
    }
    const btTransform bt = btTransform(toBt(pose.rotation), toBt(pose.position)) * r.comOffset;
    r.lastPose = poseKey(t);
    if (dynamic) {
        rb.setCenterOfMassTransform(bt);  // keeps its velocities
        rb.activate(true);
    } else {
        if (r.kind == RecordKind::Static) {
            // The handle still has the old box until updateSingleAabb, so this wakes what rested
            // at the old place; wakeAround does the new one.
            Waker w;
            if (auto* h = rb.getBroadphaseHandle()) broadphase_.aabbTest(h->m_aabbMin, h->m_aabbMax, w);
        }
        rb.setWorldTransform(bt);
        // Matching both transforms keeps a kinematic body's jump from counting as speed.
        rb.setInterpolationWorldTransform(bt);
    }
    dynamics_.updateSingleAabb(&rb);
    if (r.kind == RecordKind::Static) wakeAround(rb);
}

}  // namespace engine::physics::detail
