// Collision shapes. A collider belongs to the nearest RigidBody on its object or above it; with none,
// it is static. A trigger collider pushes nothing and reports what enters it (onTriggerEnter on its
// own object's components). Sizes are in the object's local units: the object's world scale
// applies (a sphere takes the largest axis, a cylinder or capsule the larger of X and Z for its
// radius and Y for its height; all three stand along their local Y).
//
// Fields (scene files): isTrigger, center, friction (>= 0, default 0.6), bounciness (0..1, default 0),
// and per shape: BoxCollider size; SphereCollider radius; CylinderCollider radius, height;
// CapsuleCollider radius, height (tip to tip; below 2 * radius it is a sphere). Sizes must be above 0.
// Touching colliders combine friction as the geometric mean and bounciness as the larger of the two.
#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine::physics {

namespace detail {
class Simulation;
struct BodyRecord;

enum class ShapeKind : uint8_t { Box, Sphere, Cylinder, Capsule };
// A shape before scaling: Box (size x, y, z), Sphere (radius), Cylinder and Capsule (radius, height).
struct ShapeDesc {
    ShapeKind kind = ShapeKind::Box;
    Vec3 dims{1.f};
};
}  // namespace detail

// A collider's shape in world units, as the simulation sizes it: its centre, the rotation of the
// collider's object, and the half extents along that object's axes.
struct ColliderBounds {
    Vec3 center{0.f};
    Quat rotation{1.f, 0.f, 0.f, 0.f};
    Vec3 halfExtents{0.f};
};

class Collider : public Component {
    TUMBRELIX_COMPONENT(Collider)
  public:
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void setIsTrigger(bool on);
    // Offset of the shape's centre in the object's local space.
    const Vec3& center() const { return center_; }
    void setCenter(const Vec3& c);
    float friction() const { return friction_; }
    void setFriction(float f);
    float bounciness() const { return bounciness_; }
    void setBounciness(float b);

    // The body this collider moves with, nullptr when it is static or switched off.
    RigidBody* attachedRigidbody() const;

    // The shape's size in world units, from the transforms as they are now: a box's half size; a
    // sphere's radius on every axis; a cylinder's or capsule's radius across and half its height
    // (tip to tip) along Y. A size scaled to nothing keeps the simulation's sliver of 0.001.
    ColliderBounds worldBounds() const;

    virtual detail::ShapeDesc shape() const = 0;

    void onEnable() override;
    void onDisable() override;

  protected:
    Collider() = default;
    // Subclasses call this after a size changes.
    void shapeChanged();

  private:
    friend class PhysicsWorld;
    friend class detail::Simulation;
    friend class RigidBody;
    void materialChanged();

    Vec3 center_{0.f};
    bool isTrigger_ = false;
    float friction_ = 0.6f;
    float bounciness_ = 0.f;

    PhysicsWorld* physics_ = nullptr;
    detail::BodyRecord* record_ = nullptr;
};

class BoxCollider : public Collider {
    TUMBRELIX_COMPONENT(BoxCollider)
  public:
    const Vec3& size() const { return size_; }
    void setSize(const Vec3& s);
    detail::ShapeDesc shape() const override { return {detail::ShapeKind::Box, size_}; }

  private:
    Vec3 size_{1.f};
};

class SphereCollider : public Collider {
    TUMBRELIX_COMPONENT(SphereCollider)
  public:
    float radius() const { return radius_; }
    void setRadius(float r);
    detail::ShapeDesc shape() const override { return {detail::ShapeKind::Sphere, Vec3(radius_, 0.f, 0.f)}; }

  private:
    float radius_ = 0.5f;
};

// A shape round about the object's local Y axis: a radius and a height (cylinder, capsule).
class AxialCollider : public Collider {
  public:
    float radius() const { return radius_; }
    void setRadius(float r);
    float height() const { return height_; }
    void setHeight(float h);

  protected:
    explicit AxialCollider(float height) : height_(height) {}
    // Reflected as "radius" and "height" by the shapes below.
    float radius_ = 0.5f;
    float height_;
};

class CylinderCollider : public AxialCollider {
    TUMBRELIX_COMPONENT(CylinderCollider)
  public:
    CylinderCollider() : AxialCollider(1.f) {}
    detail::ShapeDesc shape() const override {
        return {detail::ShapeKind::Cylinder, Vec3(radius_, height_, 0.f)};
    }
};

// Height is tip to tip.
class CapsuleCollider : public AxialCollider {
    TUMBRELIX_COMPONENT(CapsuleCollider)
  public:
    CapsuleCollider() : AxialCollider(2.f) {}
    detail::ShapeDesc shape() const override {
        return {detail::ShapeKind::Capsule, Vec3(radius_, height_, 0.f)};
    }
};

}  // namespace engine::physics
