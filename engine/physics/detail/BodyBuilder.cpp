// Building records into Bullet bodies: shapes, centre of mass, material, filters and activation.
#include <algorithm>

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/detail/Convert.h"
#include "engine/physics/detail/Simulation.h"
#include "engine/physics/detail/Tuning.h"

namespace engine::physics::detail {

// Turns the records waiting in dirty_ into Bullet bodies in the world. For each live one, build()
// takes any old body out, reads the object's pose, has frameColliders() place the shapes, chooses
// one shape or a compound, then sets flags, motion and filters and adds the body. Bullet places a
// body by its centre of mass, so comOffset leads from the object's frame to the body's and
// comOffsetInv back. Dead records are skipped, and deadRecords_ is cleared after dirty_, which may
// still point into it.
void Simulation::flush() {
    if (dirty_.empty()) return;
    // build() never marks records, so the list is stable while it runs.
    for (size_t i = 0; i < dirty_.size(); ++i) {
        BodyRecord* r = dirty_[i];
        if (r->dead) continue;
        r->dirty = false;
        build(*r);
    }
    dirty_.clear();
    deadRecords_.clear();
}

// Works out the shape key and the place of each collider relative to the object's position and
// rotation. Scale is not part of that frame, since a Bullet body is rigid; it goes into the key
// and the offsets instead.
void Simulation::frameColliders(BodyRecord& r, const Pose& pose) {
    const Quat invFrame = glm::inverse(pose.rotation);
    r.hasChildColliders = false;
    for (auto& e : r.colliders) {
        Collider& c = *e.collider;
        GameObject& co = c.gameObject();
        e.object = &co;
        e.parentSeen = co.parent();
        Vec3 scale = co.transform().lossyScale();
        e.key = scaledKey(c.shape(), scale);
        Vec3 lpos;
        Quat lrot(1.f, 0.f, 0.f, 0.f);
        if (&co == r.object) {
            e.onChild = false;
            // The collider shares the object's axes, so scaling is enough: a centre of (1, 0, 0)
            // at scale 2 lies at (2, 0, 0).
            lpos = c.center() * scale;
        } else {
            e.onChild = true;
            r.hasChildColliders = true;
            chainMatrix(co, *r.object, e.chain);
            // Goes through world space and back: with an unrotated body at (10, 0, 0), a child
            // collider centred at (12, 0, 0) ends at (2, 0, 0).
            lpos = invFrame * (co.transform().transformPoint(c.center()) - pose.position);
            lrot = glm::normalize(invFrame * co.transform().rotation());
        }
        e.inBody = btTransform(toBt(lrot), toBt(lpos));  // relative to the object until the layout below
    }
}

// Moves the compound's origin to its centre of mass and turns it to the principal axes, because
// Bullet keeps a body's inertia as three values along its own axes. The compound's children must
// already be added in the order of r.colliders. Two equal boxes at x = 0 and x = 2 get their
// centre at x = 1, one unit from either.
btVector3 Simulation::principalLayout(BodyRecord& r, float mass) {
    massScratch_.clear();
    float total = 0.f;
    for (auto& e : r.colliders) total += volumeOf(e.key);
    // Shares of the mass follow volume and add up to 1, so unitInertia is for mass 1: volumes 3
    // and 1 give 0.75 and 0.25. Without any volume the shares are equal.
    for (auto& e : r.colliders)
        massScratch_.push_back(total > 0.f ? volumeOf(e.key) / total : 1.f / float(r.colliders.size()));
    btTransform principal;
    r.compound->calculatePrincipalAxisTransform(massScratch_.data(), principal, r.unitInertia);
    btTransform inv = principal.inverse();
    for (int i = 0; i < int(r.colliders.size()); ++i) {
        r.colliders[i].inBody = inv * r.colliders[i].inBody;
        // Passing false puts off the bounds, which are computed once after the loop.
        r.compound->updateChildTransform(i, r.colliders[i].inBody, false);
    }
    r.compound->recalculateLocalAabb();
    r.comOffset = principal;
    return r.unitInertia * mass;
}

// A body that exists is reused with its velocity, so pointers to it stay valid across rebuilds; a
// new dynamic one starts from the values kept in RigidBody.
void Simulation::build(BodyRecord& r) {
    btVector3 lin(0, 0, 0), ang(0, 0, 0);
    bool fresh = !r.rb;
    if (r.rb) {
        lin = r.rb->getLinearVelocity();
        ang = r.rb->getAngularVelocity();
    } else if (r.body && r.kind == RecordKind::Dynamic) {
        lin = toBt(r.body->velocity_);
        ang = toBt(r.body->angularVelocity_);
    }
    // The body leaves the world before its shapes are released, so the world does not hold a body
    // whose shape is gone.
    if (r.inWorld) dynamics_.removeRigidBody(r.rb.get());
    r.inWorld = false;
    releaseShapes(r);

    Transform& t = r.object->transform();
    Pose pose = readPose(t);
    r.lastPose = poseKey(t);
    if (!finite(pose.position) || !finite(pose.rotation) || !finite(pose.scale)) {
        warnBadPose(r);
        return;  // stays out of the simulation until its transform is sane again
    }
    // A later bad pose is to be reported again.
    r.badPoseWarned = false;

    frameColliders(r, pose);

    const bool dynamic = r.kind == RecordKind::Dynamic;
    const float mass = dynamic ? r.body->mass_ : 0.f;
    btCollisionShape* shape;
    btVector3 inertia(0, 0, 0);
    r.comOffset.setIdentity();
    if (r.colliders.empty()) {
        shape = &emptyShape_;
        // A solid ball has 2/5 * r² per unit of mass: 0.4 * 0.25 = 0.1.
        r.unitInertia = btVector3(0.1f, 0.1f, 0.1f);  // a ball of radius 0.5
        inertia = r.unitInertia * mass;
    } else if (r.colliders.size() == 1) {
        // One shape: no compound; the body's frame sits at the shape's centre.
        ColliderEntry& e = r.colliders[0];
        shape = shapes_.acquire(e.key);
        r.shapes.push_back(shape);
        // A collider centred at (0, 1, 0) puts the body's origin one unit above the object's, and
        // the shape then needs no offset of its own.
        r.comOffset = e.inBody;
        e.inBody.setIdentity();
        if (dynamic) shape->calculateLocalInertia(mass, inertia);
    } else {
        r.compound = std::make_unique<btCompoundShape>(true, int(r.colliders.size()));
        for (auto& e : r.colliders) {
            btCollisionShape* s = shapes_.acquire(e.key);
            r.shapes.push_back(s);
            r.compound->addChildShape(e.inBody, s);
        }
        // Only dynamic bodies need a centre of mass; other compounds keep the object's own frame,
        // with comOffset as identity.
        if (dynamic) inertia = principalLayout(r, mass);
        shape = r.compound.get();
    }
    r.hasComOffset = !(r.comOffset == btTransform::getIdentity());
    r.comOffsetInv = r.comOffset.inverse();

    if (!r.rb) {
        btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, shape, inertia);
        r.rb = std::make_unique<btRigidBody>(ci);
        // Leads from a Bullet object back to its record.
        r.rb->setUserPointer(&r);
    } else {
        r.rb->setCollisionShape(shape);
        r.rb->setMassProps(mass, inertia);
    }
    btRigidBody& rb = *r.rb;

    // The kind may have changed since the last build, so its old flags are cleared. This has to
    // follow the mass: Bullet marks a body of zero mass as static, which would be wrong for a
    // kinematic one.
    int flags = rb.getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                  btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    switch (r.kind) {
        case RecordKind::Dynamic:
            break;
        case RecordKind::Kinematic:
            flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
            break;
        case RecordKind::Static:
            flags |= btCollisionObject::CF_STATIC_OBJECT;
            break;
        case RecordKind::Trigger:
            // A trigger that belongs to a body moves with it, so it counts as kinematic; one
            // without a body is static.
            flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE |
                     (r.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT);
            break;
    }
    if (!r.colliders.empty()) {
        // A Bullet body has one friction and one restitution, taken from the first collider. If
        // another collider differs, the flag asks for Bullet's material callback on contacts.
        const Collider& first = *r.colliders[0].collider;
        rb.setFriction(first.friction());
        rb.setRestitution(first.bounciness());
        for (auto& e : r.colliders)
            if (e.collider->friction() != first.friction() || e.collider->bounciness() != first.bounciness())
                flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    }
    rb.setCollisionFlags(flags);
    if (dynamic) {
        rb.setDamping(dampingFromDrag(r.body->drag_), dampingFromDrag(r.body->angularDrag_));
        setGravityOf(r);
        setCcd(r);
    }

    // With an unrotated object at (5, 0, 0) and an offset of (0, 1, 0), the centre of mass goes to
    // (5, 1, 0).
    rb.setCenterOfMassTransform(btTransform(toBt(pose.rotation), toBt(pose.position)) * r.comOffset);
    if (dynamic) {
        rb.setLinearVelocity(lin);
        rb.setAngularVelocity(ang);
        r.startAsleep = StartAsleep::No;
        if (fresh) {
            // A push or a velocity given before the first build rules out starting asleep.
            const bool pushed = r.body->pendingForce_ != Vec3(0.f) || r.body->pendingTorque_ != Vec3(0.f);
            if (r.body->startAsleep_ && !pushed && lin.isZero() && ang.isZero())
                r.startAsleep = StartAsleep::Settling;
            r.settlingSteps = r.restingSteps = 0;
            rb.applyCentralForce(toBt(r.body->pendingForce_));
            rb.applyTorque(toBt(r.body->pendingTorque_));
            // Handed over once; a later rebuild must not apply them again.
            r.body->pendingForce_ = r.body->pendingTorque_ = Vec3(0.f);
        }
        // Forced, because Bullet's plain setter does not leave DISABLE_DEACTIVATION, which the
        // body has if it was kinematic before.
        rb.forceActivationState(ACTIVE_TAG);
        rb.setDeactivationTime(0);
    } else {
        rb.setLinearVelocity(btVector3(0, 0, 0));
        rb.setAngularVelocity(btVector3(0, 0, 0));
        if (r.kind == RecordKind::Kinematic || (r.kind == RecordKind::Trigger && r.body))
            rb.forceActivationState(DISABLE_DEACTIVATION);
    }

    using P = btBroadphaseProxy;
    // A pair is tested when each side's mask accepts the other's group. Static and kinematic
    // bodies leave each other out, triggers do not meet triggers, and a trigger meets static
    // colliders if it belongs to a body.
    int group = 0, mask = 0;
    switch (r.kind) {
        case RecordKind::Dynamic:
            group = P::DefaultFilter, mask = P::AllFilter;
            break;
        case RecordKind::Kinematic:
            group = P::KinematicFilter, mask = P::AllFilter ^ (P::StaticFilter | P::KinematicFilter);
            break;
        case RecordKind::Static:
            group = P::StaticFilter, mask = P::AllFilter ^ (P::StaticFilter | P::KinematicFilter);
            break;
        case RecordKind::Trigger:
            group = P::SensorTrigger;
            mask = P::DefaultFilter | P::KinematicFilter | (r.body ? int(P::StaticFilter) : 0);
            break;
    }
    if (r.colliders.empty()) group = mask = 0;  // a bare body falls but touches nothing
    // The old exclusion is lifted before a new one is set, so that a trigger ignores its present
    // body and no earlier one.
    if (r.ignored) rb.setIgnoreCollisionCheck(r.ignored, false);
    r.ignored = nullptr;
    if (r.kind == RecordKind::Trigger && r.body && r.body->record_ && r.body->record_->rb) {
        r.ignored = r.body->record_->rb.get();
        rb.setIgnoreCollisionCheck(r.ignored, true);
    }
    dynamics_.addRigidBody(&rb, group, mask);
    r.inWorld = true;
    // Sleeping bodies do not notice a new static neighbour by themselves. This comes after the
    // pose is set, as the search uses the body's world bounds.
    if (r.kind == RecordKind::Static || (r.kind == RecordKind::Trigger && !r.body)) wakeAround(rb);
}

// Multiplies local matrices from `from` up to, but not including, `to`; the same object for both
// gives identity. If `to` is not an ancestor it returns false and leaves out as it was.
bool Simulation::chainMatrix(GameObject& from, GameObject& to, Mat4& out) {
    Mat4 m(1.f);
    for (GameObject* g = &from; g != &to; g = g->parent()) {
        if (!g) return false;
        m = g->transform().localMatrix() * m;
    }
    out = m;
    return true;
}

// A threshold of 0 turns Bullet's continuous collision off. It is written for compounds and bare
// bodies too, as a reused body may carry a value from an earlier build.
void Simulation::setCcd(BodyRecord& r) {
    float inner = 0.f;
    if (r.colliders.size() == 1) inner = innerRadiusOf(r.colliders[0].key);
    if (inner > 0.f)
        configureCcd(*r.rb, inner);
    else
        r.rb->setCcdMotionThreshold(0.f);
}

// Needs both r.body and r.rb. The flag matters as much as the zero: without it, Bullet would give
// the body the world's gravity when it is added or when that gravity changes.
void Simulation::setGravityOf(BodyRecord& r) {
    btRigidBody& rb = *r.rb;
    if (r.body->useGravity_) {
        rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        rb.setGravity(dynamics_.getGravity());
    } else {
        rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rb.setGravity(btVector3(0, 0, 0));
    }
}

void Simulation::warnBadPose(BodyRecord& r) {
    // One warning per bad spell; build() clears the mark once the pose is finite again.
    if (r.badPoseWarned) return;
    r.badPoseWarned = true;
    log::warn(
        "'{}' has a position, rotation or scale that is not a finite number; physics leaves it where it "
        "was",
        r.object->name());
}

void Simulation::wakeAround(btRigidBody& rb) {
    btVector3 mn, mx;
    // The search goes by bounding boxes, so it can also find neighbours that are close without
    // touching.
    rb.getCollisionShape()->getAabb(rb.getWorldTransform(), mn, mx);
    Waker w;
    broadphase_.aabbTest(mn, mx, w);
}

}  // namespace engine::physics::detail
