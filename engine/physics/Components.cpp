// The physics components' fields as scene files see them, and the checks on the values they take.
// What talks to the simulation is in PhysicsWorld.cpp.
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"

namespace engine::physics::detail {
// Field values with a range; a scene file with a value out of range is rejected by name.
struct Positive {
    // The type holds no check itself. It selects the Codec below, which tests the range when a
    // field is read.
    float value;
};
struct NonNegative {
    float value;
};
// Both ends are included, so 0 and 1 are valid.
struct UnitInterval {
    float value;
};
// Each of the three axes has to pass; one bad axis spoils the field.
struct PositiveVec3 {
    Vec3 value;
};
}  // namespace engine::physics::detail

namespace engine {

// A property declared with a wrapper type is read and written by the Codec specialised for that
// type, which is how the range check gets attached to a field. The specialisations sit in
// namespace engine because they must be in a namespace that encloses the template's own.
template <>
struct Codec<physics::detail::Positive> {
    static void read(const Json& j, physics::detail::Positive& v, LoadContext& c) {
        Codec<float>::read(j, v.value, c);
        // `!(v > 0)` is not the same as `v <= 0`: NaN fails every comparison, so this form refuses
        // it. Infinity passes the first test and is caught by the second.
        if (!(v.value > 0.f) || !std::isfinite(v.value)) c.fail("expected a number above 0");
    }
    // Writes the bare number, so the wrapper does not show in the file.
    static Json write(const physics::detail::Positive& v) { return v.value; }
};

template <>
struct Codec<physics::detail::NonNegative> {
    static void read(const Json& j, physics::detail::NonNegative& v, LoadContext& c) {
        Codec<float>::read(j, v.value, c);
        // Unlike Positive, 0 passes here, which drag and friction need for "none".
        if (!(v.value >= 0.f) || !std::isfinite(v.value)) c.fail("expected a number of 0 or more");
    }
    static Json write(const physics::detail::NonNegative& v) { return v.value; }
};

template <>
struct Codec<physics::detail::UnitInterval> {
    static void read(const Json& j, physics::detail::UnitInterval& v, LoadContext& c) {
        Codec<float>::read(j, v.value, c);
        // No finite test is needed: infinity lies above 1 and NaN fails both comparisons.
        if (!(v.value >= 0.f && v.value <= 1.f)) c.fail("expected a number from 0 to 1");
    }
    static Json write(const physics::detail::UnitInterval& v) { return v.value; }
};

template <>
struct Codec<physics::detail::PositiveVec3> {
    static void read(const Json& j, physics::detail::PositiveVec3& v, LoadContext& c) {
        Codec<Vec3>::read(j, v.value, c);
        // Each axis is tested by itself, so (1, 0, 2) fails at i = 1.
        for (int i = 0; i < 3; ++i)
            if (!(v.value[i] > 0.f) || !std::isfinite(v.value[i])) c.fail("expected three numbers above 0");
    }
    static Json write(const physics::detail::PositiveVec3& v) { return Codec<Vec3>::write(v.value); }
};

}  // namespace engine

namespace engine::physics {

namespace {

// The setters use these tests for values that come from code, which do not pass through a Codec.
// They draw the same line as the Codecs do.
bool positive(float v) {
    return std::isfinite(v) && v > 0.f;
}
bool nonNegative(float v) {
    return std::isfinite(v) && v >= 0.f;
}

// Warns about a rejected value; the component keeps the one it had.
bool accept(bool ok, const Component& c, const char* field, float value) {
    // Hands `ok` back so that a setter can test and warn in one `if`. The caller has to return on
    // false, as nothing here stops the assignment.
    if (!ok) log::warn("{}: {} cannot be {}; it stays as it was", c.typeInfo().name, field, value);
    return ok;
}

bool acceptSize(const Vec3& s, const Component& c) {
    // All three axes must pass before any is stored, so a size is never half updated.
    bool ok = positive(s.x) && positive(s.y) && positive(s.z);
    if (!ok)
        log::warn("{}: size ({}, {}, {}) must be above 0 on every axis; it stays as it was",
                  c.typeInfo().name, s.x, s.y, s.z);
    return ok;
}

}  // namespace

// ---- RigidBody --------------------------------------------------------------------------------

TUMBRELIX_DESCRIBE(RigidBody) {
    // Mass and the two drags go through wrapper types for their range check. The fields below them
    // use plain types, so no range is attached to them here.
    t.property<detail::Positive>("mass", &RigidBody::massField, &RigidBody::setMassField);
    t.property<detail::NonNegative>("drag", &RigidBody::dragField, &RigidBody::setDragField);
    t.property<detail::NonNegative>("angularDrag", &RigidBody::angularDragField,
                                    &RigidBody::setAngularDragField);
    t.property<bool>("useGravity", &RigidBody::useGravity, &RigidBody::setUseGravity);
    t.property<bool>("isKinematic", &RigidBody::isKinematic, &RigidBody::setIsKinematic);
    t.property<Vec3>("velocity", &RigidBody::velocity, &RigidBody::setVelocity);
    t.property<Vec3>("angularVelocity", &RigidBody::angularVelocity, &RigidBody::setAngularVelocity);
    t.property<Vec3>("position", &RigidBody::position, &RigidBody::setPosition);
    t.property<Quat>("rotation", &RigidBody::rotation, &RigidBody::setRotation);
}

// The field is stored before applyMass, which takes no argument and so depends on the member being
// up to date. The other setters keep the same order.
void RigidBody::setMass(float m) {
    if (!accept(positive(m), *this, "mass", m)) return;
    mass_ = m;
    applyMass();
}

void RigidBody::setDrag(float d) {
    if (!accept(nonNegative(d), *this, "drag", d)) return;
    drag_ = d;
    // Linear and angular drag share one apply step, so a change to either goes through
    // applyDamping.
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

// An unchanged value returns early, so applyKinematic runs on real switches alone.
void RigidBody::setIsKinematic(bool on) {
    if (on == isKinematic_) return;
    isKinematic_ = on;
    applyKinematic();
}

// Pushes the body away from the centre with a strength that falls in a straight line to 0 at the
// radius. Say force 100, radius 6, the centre at the origin, the body's centre of mass at (3, 0,
// 0), upwardsModifier 4 and up along +Y. The distance is 3, so the strength is 50; the direction
// is (3, 4, 0) / 5, and the force is (30, 40, 0). A negative force pulls inwards.
void RigidBody::addExplosionForce(float force, const Vec3& centre, float radius, float upwardsModifier,
                                  ForceMode mode) {
    if (!std::isfinite(force) || !std::isfinite(centre.x) || !std::isfinite(centre.y) ||
        !std::isfinite(centre.z) || !std::isfinite(upwardsModifier)) {
        log::warn("RigidBody: an explosion needs finite numbers; it was ignored");
        return;
    }
    // Must come before the division by radius below.
    if (!accept(positive(radius), *this, "an explosion radius", radius)) return;
    Vec3 com = worldCenterOfMass();
    float distance = glm::length(com - centre);
    if (distance >= radius) return;
    float strength = force * (1.f - distance / radius);
    // The modifier lowers the centre for the direction alone, which tilts the push upwards; the
    // distance above still uses the real centre.
    Vec3 away = com - (centre - kWorldUp * upwardsModifier);
    float len = glm::length(away);
    // When the centre of mass sits on the lowered centre there is no direction and the division
    // would give NaN, so the push goes straight up.
    addForce((len > 1e-6f ? away / len : kWorldUp) * strength, mode);
}

// The Field methods convert between the wrapper type that reflection uses and the plain float of
// the public setters.
detail::Positive RigidBody::massField() const {
    return {mass_};
}
// Goes through setMass instead of writing mass_, so the value is checked again and also reaches
// applyMass.
void RigidBody::setMassField(detail::Positive v) {
    setMass(v.value);
}
detail::NonNegative RigidBody::dragField() const {
    return {drag_};
}
void RigidBody::setDragField(detail::NonNegative v) {
    setDrag(v.value);
}
detail::NonNegative RigidBody::angularDragField() const {
    return {angularDrag_};
}
void RigidBody::setAngularDragField(detail::NonNegative v) {
    setAngularDrag(v.value);
}

// ---- Colliders ----------------------------------------------------------------------------------

TUMBRELIX_DESCRIBE(Collider) {
    t.property<bool>("isTrigger", &Collider::isTrigger, &Collider::setIsTrigger);
    t.property<Vec3>("center", &Collider::center, &Collider::setCenter);
    // The wrapper types set the limits: friction has no upper bound, while bounciness stops at 1.
    t.property<detail::NonNegative>("friction", &Collider::frictionField, &Collider::setFrictionField);
    t.property<detail::UnitInterval>("bounciness", &Collider::bouncinessField, &Collider::setBouncinessField);
}

void Collider::setFriction(float f) {
    if (!accept(nonNegative(f), *this, "friction", f)) return;
    friction_ = f;
    materialChanged();
}

void Collider::setBounciness(float b) {
    // The range test refuses NaN by itself, so no finite check is needed.
    if (!accept(b >= 0.f && b <= 1.f, *this, "bounciness", b)) return;
    bounciness_ = b;
    materialChanged();
}

detail::NonNegative Collider::frictionField() const {
    return {friction_};
}
// Goes through setFriction, so a loaded value also updates the material of a body that already
// exists.
void Collider::setFrictionField(detail::NonNegative v) {
    setFriction(v.value);
}
detail::UnitInterval Collider::bouncinessField() const {
    return {bounciness_};
}
void Collider::setBouncinessField(detail::UnitInterval v) {
    setBounciness(v.value);
}

TUMBRELIX_DESCRIBE(BoxCollider) {
    // Brings in the fields described for Collider, so that just the shape's own are listed here.
    t.base(Collider::staticType());
    t.property<detail::PositiveVec3>("size", &BoxCollider::sizeField, &BoxCollider::setSizeField);
}

void BoxCollider::setSize(const Vec3& s) {
    if (!acceptSize(s, *this)) return;
    size_ = s;
    shapeChanged();
}
detail::PositiveVec3 BoxCollider::sizeField() const {
    return {size_};
}
// By way of setSize, so a size set as a field also ends in shapeChanged.
void BoxCollider::setSizeField(detail::PositiveVec3 v) {
    setSize(v.value);
}

TUMBRELIX_DESCRIBE(SphereCollider) {
    t.base(Collider::staticType());
    t.property<detail::Positive>("radius", &SphereCollider::radiusField, &SphereCollider::setRadiusField);
}

// The radius is in local units and is checked before any scaling.
void SphereCollider::setRadius(float r) {
    if (!accept(positive(r), *this, "radius", r)) return;
    radius_ = r;
    shapeChanged();
}
detail::Positive SphereCollider::radiusField() const {
    return {radius_};
}
void SphereCollider::setRadiusField(detail::Positive v) {
    setRadius(v.value);
}

void AxialCollider::setRadius(float r) {
    if (!accept(positive(r), *this, "radius", r)) return;
    radius_ = r;
    shapeChanged();
}
// No comparison with the radius: a capsule may be given a height below twice its radius.
void AxialCollider::setHeight(float h) {
    if (!accept(positive(h), *this, "height", h)) return;
    height_ = h;
    shapeChanged();
}
// These four accessors are inherited by the cylinder and the capsule, which name them in their own
// descriptions below.
detail::Positive AxialCollider::radiusField() const {
    return {radius_};
}
void AxialCollider::setRadiusField(detail::Positive v) {
    setRadius(v.value);
}
detail::Positive AxialCollider::heightField() const {
    return {height_};
}
void AxialCollider::setHeightField(detail::Positive v) {
    setHeight(v.value);
}

TUMBRELIX_DESCRIBE(CylinderCollider) {
    t.base(Collider::staticType());
    t.property<detail::Positive>("radius", &CylinderCollider::radiusField, &CylinderCollider::setRadiusField);
    t.property<detail::Positive>("height", &CylinderCollider::heightField, &CylinderCollider::setHeightField);
}

// Has the same two fields as the cylinder; what differs is the kind that shape() returns and the
// default height, 2 against 1.
TUMBRELIX_DESCRIBE(CapsuleCollider) {
    t.base(Collider::staticType());
    t.property<detail::Positive>("radius", &CapsuleCollider::radiusField, &CapsuleCollider::setRadiusField);
    t.property<detail::Positive>("height", &CapsuleCollider::heightField, &CapsuleCollider::setHeightField);
}

}  // namespace engine::physics
