// Collider and its shapes: their fields and checks, what they ask of the simulation, and their size
// in world units.
#include "engine/physics/Collider.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/detail/Convert.h"
#include "engine/physics/detail/Fields.h"
#include "engine/physics/detail/ShapeKey.h"
#include "engine/physics/detail/Simulation.h"

namespace engine::physics {

using detail::accept;
using detail::nonNegative;
using detail::positive;

namespace {

// The vector is taken or refused as a whole: (1, 0, 2) is refused for its Y, and X and Z are not
// taken either.
bool acceptSize(const Vec3& s, const Component& c) {
    bool ok = positive(s.x) && positive(s.y) && positive(s.z);
    if (!ok)
        log::warn("{}: size ({}, {}, {}) must be above 0 on every axis; it stays as it was",
                  c.typeInfo().name, s.x, s.y, s.z);
    return ok;
}

}  // namespace

// Fields are written through the public setters, so a value set by name passes the same checks as
// one set from code and reaches the simulation the same way.
TUMBRELIX_DESCRIBE(Collider) {
    t.property<bool>("isTrigger", &Collider::isTrigger, &Collider::setIsTrigger);
    t.property<Vec3>("center", &Collider::center, &Collider::setCenter);
    t.property<float>("friction", &Collider::friction, &Collider::setFriction).atLeast(0);
    t.property<float>("bounciness", &Collider::bounciness, &Collider::setBounciness).range(0, 1);
}

void Collider::setFriction(float f) {
    if (!accept(nonNegative(f), *this, "friction", f)) return;
    friction_ = f;
    materialChanged();
}

void Collider::setBounciness(float b) {
    // Written as a test for being inside the range, so NaN fails it too.
    if (!accept(b >= 0.f && b <= 1.f, *this, "bounciness", b)) return;
    bounciness_ = b;
    materialChanged();
}

TUMBRELIX_DESCRIBE(BoxCollider) {
    t.base(Collider::staticType());
    t.property<Vec3>("size", &BoxCollider::size, &BoxCollider::setSize).eachAbove(0);
}

// A refused size returns before shapeChanged, so the simulation does no work for it.
void BoxCollider::setSize(const Vec3& s) {
    if (!acceptSize(s, *this)) return;
    size_ = s;
    shapeChanged();
}

TUMBRELIX_DESCRIBE(SphereCollider) {
    t.base(Collider::staticType());
    t.property<float>("radius", &SphereCollider::radius, &SphereCollider::setRadius).above(0);
}

void SphereCollider::setRadius(float r) {
    if (!accept(positive(r), *this, "radius", r)) return;
    radius_ = r;
    shapeChanged();
}

// Checked by itself and not against the height, so radius and height can be set in either order
// without passing through a refused pair.
void AxialCollider::setRadius(float r) {
    if (!accept(positive(r), *this, "radius", r)) return;
    radius_ = r;
    shapeChanged();
}
void AxialCollider::setHeight(float h) {
    if (!accept(positive(h), *this, "height", h)) return;
    height_ = h;
    shapeChanged();
}

// AxialCollider has no description of its own, so the cylinder and the capsule each list radius
// and height and name Collider as their base.
TUMBRELIX_DESCRIBE(CylinderCollider) {
    t.base(Collider::staticType());
    t.property<float>("radius", &CylinderCollider::radius, &CylinderCollider::setRadius).above(0);
    t.property<float>("height", &CylinderCollider::height, &CylinderCollider::setHeight).above(0);
}

TUMBRELIX_DESCRIBE(CapsuleCollider) {
    t.base(Collider::staticType());
    t.property<float>("radius", &CapsuleCollider::radius, &CapsuleCollider::setRadius).above(0);
    t.property<float>("height", &CapsuleCollider::height, &CapsuleCollider::setHeight).above(0);
}

// A record still held here means the collider was not unhomed by onDisable, and the record would
// be left pointing at freed memory. The subclass part is already gone at this point, so nothing on
// this path may call shape().
Collider::~Collider() {
    if (record_ && physics_) physics_->impl_->unhome(*this);
}

void Collider::onEnable() {
    physics_ = &PhysicsWorld::of(world());
    // A collider that already has a record is not homed again.
    if (!record_) physics_->impl_->home(*this);
}

void Collider::onDisable() {
    // physics_ is null until the first onEnable.
    if (physics_) physics_->impl_->unhome(*this);
}

RigidBody* Collider::attachedRigidbody() const {
    // Null covers two cases: no record, when the collider is not in the simulation, and a record
    // without a RigidBody, when it is static.
    return record_ ? record_->body : nullptr;
}

// Sized by the same rule as the simulation's shapes, so that what a caller measures is what collides.
ColliderBounds Collider::worldBounds() const {
    const Transform& t = transform();
    ColliderBounds b;
    // The offset is scaled and turned with the object: centre (0, 1, 0) on an unrotated object at
    // (5, 0, 0) with scale 2 lands at (5, 2, 0).
    b.center = t.transformPoint(center_);
    b.rotation = t.rotation();
    b.halfExtents = detail::halfExtentsOf(detail::scaledKey(shape(), t.lossyScale()));
    return b;
}

void Collider::shapeChanged() {
    // Marks the record instead of rebuilding at once. Without a record there is nothing to
    // refresh.
    if (record_) physics_->impl_->markDirty(*record_);
}

void Collider::setIsTrigger(bool on) {
    // Setting the same value again must not cost a rehome.
    if (on == isTrigger_) return;
    isTrigger_ = on;
    if (record_) physics_->impl_->rehome(*this);
}

void Collider::setCenter(const Vec3& c) {
    // Any finite offset will do, negative or zero included, unlike the sizes.
    if (!detail::finite(c)) {
        log::warn("'{}': a collider centre must be finite numbers; it stays as it was", gameObject().name());
        return;
    }
    center_ = c;
    shapeChanged();
}

// Updates the live body in place, without marking the record dirty. A Bullet body holds one
// friction and one restitution, so the first collider's values go on the body, and the flag asks
// Bullet for its contact-added callback when the colliders differ. With frictions 0.6 and 0.2 the
// body gets 0.6 and the flag is set; once both are 0.6 it is cleared.
void Collider::materialChanged() {
    detail::BodyRecord* r = record_;
    if (!r || !r->rb || r->dirty || r->colliders.empty()) return;
    const Collider& first = *r->colliders[0].collider;
    r->rb->setFriction(first.friction());
    r->rb->setRestitution(first.bounciness());
    bool mixed = false;
    for (auto& e : r->colliders)
        mixed |= e.collider->friction() != first.friction() || e.collider->bounciness() != first.bounciness();
    // The other collision flags, such as static or kinematic, must survive the change.
    int flags = r->rb->getCollisionFlags();
    r->rb->setCollisionFlags(mixed ? flags | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK
                                   : flags & ~btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
}

}  // namespace engine::physics
