// RigidBody: its fields and their checks, and what it asks of the simulation.
#include "engine/physics/RigidBody.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/detail/Convert.h"
#include "engine/physics/detail/Fields.h"
#include "engine/physics/detail/Simulation.h"
#include "engine/physics/detail/Tuning.h"

namespace engine::physics {

using detail::accept;
using detail::nonNegative;
using detail::positive;

// Holds a body's settings in its own fields and pushes accepted changes into the record that the
// simulation keeps for it. Until the record has a Bullet body, velocities and forces wait in the
// fields here, and Simulation::build() hands them over; after that, motion is read from and
// written to the Bullet body. Mass, damping and gravity change in place, while a switch between
// kinematic and dynamic marks the record for a rebuild. physics_ is set by onEnable(), so the code
// that uses it first checks it or the record.
TUMBRELIX_DESCRIBE(RigidBody) {
    t.property<float>("mass", &RigidBody::mass, &RigidBody::setMass).above(0);
    t.property<float>("drag", &RigidBody::drag, &RigidBody::setDrag).atLeast(0);
    t.property<float>("angularDrag", &RigidBody::angularDrag, &RigidBody::setAngularDrag).atLeast(0);
    t.property<bool>("useGravity", &RigidBody::useGravity, &RigidBody::setUseGravity);
    t.property<bool>("isKinematic", &RigidBody::isKinematic, &RigidBody::setIsKinematic);
    t.property<bool>("startAsleep", &RigidBody::startAsleep, &RigidBody::setStartAsleep);
    t.property<Vec3>("velocity", &RigidBody::velocity, &RigidBody::setVelocity);
    t.property<Vec3>("angularVelocity", &RigidBody::angularVelocity, &RigidBody::setAngularVelocity);
    t.property<Vec3>("position", &RigidBody::position, &RigidBody::setPosition);
    t.property<Quat>("rotation", &RigidBody::rotation, &RigidBody::setRotation);
}

void RigidBody::setMass(float m) {
    // Leaving here keeps mass_ and the simulated mass in step, since neither has changed yet.
    if (!accept(positive(m), *this, "mass", m)) return;
    mass_ = m;
    applyMass();
}

void RigidBody::setDrag(float d) {
    if (!accept(nonNegative(d), *this, "drag", d)) return;
    drag_ = d;
    applyDamping();
}

void RigidBody::setAngularDrag(float d) {
    if (!accept(nonNegative(d), *this, "angularDrag", d)) return;
    angularDrag_ = d;
    applyDamping();
}

void RigidBody::setUseGravity(bool on) {
    useGravity_ = on;
    applyGravity();
}

void RigidBody::setIsKinematic(bool on) {
    // Setting the same value again must not cost a rebuild of the body.
    if (on == isKinematic_) return;
    isKinematic_ = on;
    applyKinematic();
}

// Strength comes from the real centre, direction from the lowered one. With up along +y, force
// 100, radius 6, centre (0, 0, 0), centre of mass (3, 0, 0) and upwardsModifier 4, the strength is
// 100 * (1 - 3/6) = 50 and the direction (3, 4, 0) / 5, so addForce() gets (30, 40, 0).
void RigidBody::addExplosionForce(float force, const Vec3& centre, float radius, float upwardsModifier,
                                  ForceMode mode) {
    if (!std::isfinite(force) || !std::isfinite(centre.x) || !std::isfinite(centre.y) ||
        !std::isfinite(centre.z) || !std::isfinite(upwardsModifier)) {
        log::warn("RigidBody: an explosion needs finite numbers; it was ignored");
        return;
    }
    // A positive radius also keeps the division by it below valid.
    if (!accept(positive(radius), *this, "an explosion radius", radius)) return;
    Vec3 com = worldCenterOfMass();
    float distance = glm::length(com - centre);
    if (distance >= radius) return;
    float strength = force * (1.f - distance / radius);
    Vec3 away = com - (centre - kWorldUp * upwardsModifier);
    float len = glm::length(away);
    // A body sitting on the lowered centre has no direction to be pushed in, so it goes straight
    // up rather than dividing by zero.
    addForce((len > 1e-6f ? away / len : kWorldUp) * strength, mode);
}

RigidBody::~RigidBody() {
    // The record points back at this body, so the simulation must drop that link before the memory
    // goes.
    if (record_ && physics_) physics_->impl_->forgetBody(*this);
}

void RigidBody::onEnable() {
    physics_ = &PhysicsWorld::of(world());
    // A body that still has its record is not added a second time.
    if (!record_) physics_->impl_->addBody(*this);
}

void RigidBody::onDisable() {
    if (physics_) physics_->impl_->removeBody(*this);
}

Vec3 RigidBody::velocity() const {
    // The simulation changes the velocity inside Bullet and velocity_ does not follow, so the
    // field answers only while there is no Bullet body.
    return record_ && record_->rb ? detail::toVec(record_->rb->getLinearVelocity()) : velocity_;
}

void RigidBody::setVelocity(const Vec3& v) {
    if (!detail::finite(v)) {
        log::warn("'{}': velocity must be finite numbers; it stays as it was", gameObject().name());
        return;
    }
    // Stored even without a Bullet body: the first build of a dynamic body starts from this value.
    velocity_ = v;
    if (record_ && record_->rb && record_->kind == detail::RecordKind::Dynamic) {
        record_->rb->setLinearVelocity(detail::toBt(v));
        // Bullet does not move a sleeping body, so the new velocity would have no effect without
        // waking it.
        if (record_->inWorld) record_->rb->activate(true);
    }
}

Vec3 RigidBody::angularVelocity() const {
    return record_ && record_->rb ? detail::toVec(record_->rb->getAngularVelocity()) : angularVelocity_;
}

void RigidBody::setAngularVelocity(const Vec3& w) {
    if (!detail::finite(w)) {
        log::warn("'{}': angular velocity must be finite numbers; it stays as it was", gameObject().name());
        return;
    }
    angularVelocity_ = w;
    if (record_ && record_->rb && record_->kind == detail::RecordKind::Dynamic) {
        record_->rb->setAngularVelocity(detail::toBt(w));
        if (record_->inWorld) record_->rb->activate(true);
    }
}

Vec3 RigidBody::position() const {
    return transform().position();
}
Quat RigidBody::rotation() const {
    return transform().rotation();
}

void RigidBody::setPosition(const Vec3& p) {
    if (!detail::finite(p)) {
        log::warn("'{}': position must be finite numbers; it stays as it was", gameObject().name());
        return;
    }
    transform().setPosition(p);
    // A dirty record is left alone because its build reads the transform anyway.
    if (record_ && record_->inWorld && !record_->dirty) physics_->impl_->moveRecord(*record_, true);
}

void RigidBody::setRotation(const Quat& q) {
    // A quaternion of almost no length cannot be normalised into a rotation.
    if (!detail::finite(q) || glm::length(q) < 1e-6f) {
        log::warn("'{}': rotation must be a finite, non-zero quaternion; it stays as it was",
                  gameObject().name());
        return;
    }
    transform().setRotation(q);
    if (record_ && record_->inWorld && !record_->dirty) physics_->impl_->moveRecord(*record_, true);
}

Vec3 RigidBody::worldCenterOfMass() const {
    // While a rebuild is pending, Bullet's centre of mass still belongs to the old set of shapes,
    // so the object's position stands in for it.
    if (record_ && record_->rb && !record_->dirty)
        return detail::toVec(record_->rb->getCenterOfMassPosition());
    return transform().position();
}

void RigidBody::addForce(const Vec3& force, ForceMode mode) {
    if (!detail::finite(force)) {
        log::warn("'{}': a force must be finite numbers; it was ignored", gameObject().name());
        return;
    }
    // Inactive and kinematic bodies drop the force here; it is not kept for later.
    if (!record_ || isKinematic_) return;
    btRigidBody* rb = record_->rb.get();
    switch (mode) {
        case ForceMode::Force:
        case ForceMode::Acceleration: {
            // Bullet divides a force by the mass, so an acceleration is multiplied by it first: 2
            // m/s² on a mass of 3 becomes a force of 6. Without a Bullet body the force waits in
            // pendingForce_ for the first build.
            Vec3 f = mode == ForceMode::Force ? force : force * mass_;
            if (rb)
                rb->applyCentralForce(detail::toBt(f));
            else
                pendingForce_ += f;
            break;
        }
        case ForceMode::Impulse:
        case ForceMode::VelocityChange: {
            // Both modes end as a change of velocity: an impulse of 6 on a mass of 3 adds 2 m/s.
            // It goes to Bullet's body or, before the first build, into velocity_.
            Vec3 dv = mode == ForceMode::Impulse ? force / mass_ : force;
            if (rb)
                rb->setLinearVelocity(rb->getLinearVelocity() + detail::toBt(dv));
            else
                velocity_ += dv;
            break;
        }
    }
    if (rb && record_->inWorld) rb->activate(true);
}

void RigidBody::addTorque(const Vec3& torque, ForceMode mode) {
    if (!detail::finite(torque)) {
        log::warn("'{}': a torque must be finite numbers; it was ignored", gameObject().name());
        return;
    }
    if (!record_ || isKinematic_) return;
    physics_->impl_->flush();  // torque needs the built body's inertia
    btRigidBody* rb = record_->rb.get();
    // The body can still be absent after flush(), because build() gives up on a pose that is not
    // finite.
    if (!rb) return;
    btVector3 t = detail::toBt(torque);
    switch (mode) {
        case ForceMode::Force:
            rb->applyTorque(t);
            break;
        case ForceMode::Acceleration: {
            // Torque that gives this angular acceleration: I * a, with I in world space.
            btMatrix3x3 invI = rb->getInvInertiaTensorWorld();
            // Bullet will multiply the torque by the inverse inertia, so the inertia put in here
            // cancels and t remains as the acceleration. An inverse tensor with determinant 0
            // cannot be inverted, and the body then gets no torque.
            rb->applyTorque(invI.determinant() != 0 ? invI.inverse() * t : btVector3(0, 0, 0));
            break;
        }
        case ForceMode::Impulse:
            rb->applyTorqueImpulse(t);
            break;
        case ForceMode::VelocityChange:
            rb->setAngularVelocity(rb->getAngularVelocity() + t);
            break;
    }
    if (record_->inWorld) rb->activate(true);
}

bool RigidBody::isSleeping() const {
    // Kinematic bodies and bodies outside the simulation count as awake.
    return record_ && record_->rb && record_->inWorld && record_->kind == detail::RecordKind::Dynamic &&
           !record_->rb->isActive();
}

void RigidBody::wakeUp() {
    if (record_ && record_->rb && record_->inWorld) record_->rb->activate(true);
}

void RigidBody::sleep() {
    if (!record_ || !record_->rb || !record_->inWorld || record_->kind != detail::RecordKind::Dynamic) return;
    // Velocities are cleared first so that the body does not resume its old motion when something
    // wakes it.
    record_->rb->setLinearVelocity(btVector3(0, 0, 0));
    record_->rb->setAngularVelocity(btVector3(0, 0, 0));
    record_->rb->setActivationState(ISLAND_SLEEPING);
}

void RigidBody::applyDamping() {
    // Bullet's damping is the fraction of speed lost per second, from 0 to 1, while drag is a rate
    // without an upper limit, hence the conversion.
    if (record_ && record_->rb && record_->kind == detail::RecordKind::Dynamic)
        record_->rb->setDamping(detail::dampingFromDrag(drag_), detail::dampingFromDrag(angularDrag_));
}

void RigidBody::applyMass() {
    if (!record_ || !record_->rb || record_->kind != detail::RecordKind::Dynamic) return;
    if (record_->dirty) return;  // the build reads the new mass
    btRigidBody& rb = *record_->rb;
    // Inertia grows in proportion to mass, so the inertia for mass 1 is scaled: 0.1 per axis for a
    // bare body becomes 0.2 at mass 2. A single collider does not fill unitInertia in build(), so
    // its shape works the value out instead.
    btVector3 inertia = record_->unitInertia * mass_;
    if (!record_->compound && !record_->colliders.empty())
        rb.getCollisionShape()->calculateLocalInertia(mass_, inertia);
    rb.setMassProps(mass_, inertia);
    // setMassProps() changes the inertia in the body's own axes; the world-space tensor has to be
    // refreshed after it.
    rb.updateInertiaTensor();
    // Bullet stores gravity as a force, mass times acceleration, so it is set again for the new
    // mass.
    physics_->impl_->setGravityOf(*record_);
    if (record_->inWorld) rb.activate(true);
}

void RigidBody::applyGravity() {
    if (!record_ || !record_->rb || record_->kind != detail::RecordKind::Dynamic) return;
    physics_->impl_->setGravityOf(*record_);
    if (record_->inWorld) record_->rb->activate(true);
}

void RigidBody::applyKinematic() {
    if (!record_) return;
    // The kind changes at once, so setters that test for Dynamic follow it straight away. Mass,
    // collision flags and filters depend on the kind too and are set by build(), hence the dirty
    // mark.
    record_->kind = isKinematic_ ? detail::RecordKind::Kinematic : detail::RecordKind::Dynamic;
    physics_->impl_->markDirty(*record_);
}

}  // namespace engine::physics
