// A body simulated by physics. Its colliders are those on its own object and on descendants that have
// no nearer RigidBody of their own; together they form one compound body whose centre of mass and
// inertia come from the colliders' volumes. A body without a collider falls but touches nothing.
//
// Fields (scene files): mass (> 0), drag and angularDrag (>= 0, per second: speed falls by the factor
// e^(-drag * t)), useGravity, isKinematic, velocity, angularVelocity (radians per second, world
// space), position, rotation (Euler degrees), startAsleep. A kinematic body is moved by its
// transform only; it pushes dynamic bodies and ignores forces.
//
// startAsleep: a body placed at rest (a block in a stack) goes to sleep as soon as it has settled in
// its first steps, as if it had rested a long while, so that it costs nothing until something touches
// it, moves it or pushes it; it then wakes with everything resting on it and moves as a body that was
// never asleep. A body given a velocity or a force before it joins, or one that does not come to rest
// (put in the air), starts awake.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine::physics {

enum class ForceMode {
    Force,           // continuous, in newtons: acts over one fixed step, dv = F * dt / m
    Acceleration,    // continuous, ignores mass: dv = a * dt
    Impulse,         // at once, in newton seconds: dv = J / m
    VelocityChange,  // at once, ignores mass: dv = v
};

namespace detail {
class Simulation;
struct BodyRecord;
}  // namespace detail

class RigidBody : public Component {
    TUMBRELIX_COMPONENT(RigidBody)
  public:
    RigidBody() = default;
    ~RigidBody() override;

    // Setters reject bad values (not finite, out of range) with a warning and keep the old value.
    float mass() const { return mass_; }
    void setMass(float m);
    float drag() const { return drag_; }
    void setDrag(float d);
    float angularDrag() const { return angularDrag_; }
    void setAngularDrag(float d);
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool on);
    bool isKinematic() const { return isKinematic_; }
    void setIsKinematic(bool on);
    bool startAsleep() const { return startAsleep_; }
    void setStartAsleep(bool on) { startAsleep_ = on; }

    Vec3 velocity() const;
    void setVelocity(const Vec3& v);
    Vec3 angularVelocity() const;
    void setAngularVelocity(const Vec3& w);

    // The object's world pose; setting it moves the object and teleports the body at once.
    Vec3 position() const;
    void setPosition(const Vec3& p);
    Quat rotation() const;
    void setRotation(const Quat& q);
    Vec3 worldCenterOfMass() const;

    // Forces act on the centre of mass. Continuous ones (Force, Acceleration) added at any time
    // before a step act during that step only; kinematic and inactive bodies ignore all of them.
    void addForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void addTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    // The push of a blast at `centre`: along the line from the centre, shifted down by
    // upwardsModifier along world up, to the body's centre of mass; full `force` at the centre
    // falling linearly to zero at `radius`, nothing beyond. The distance is measured from the
    // unshifted centre to the body's centre of mass: that is cheap, the same however the body's
    // colliders are laid out (compound bodies included), and varies smoothly as the body turns,
    // where a closest-point distance would jump with the shape. For the game's blocks it differs
    // from the closest point by at most half a block. A negative force pulls inwards.
    void addExplosionForce(float force, const Vec3& centre, float radius, float upwardsModifier = 0.f,
                           ForceMode mode = ForceMode::Force);

    bool isSleeping() const;
    void wakeUp();
    void sleep();

    void onEnable() override;
    void onDisable() override;

  private:
    friend class PhysicsWorld;
    friend class detail::Simulation;
    friend class Collider;
    // Push a changed setting into the simulation (RigidBody.cpp).
    void applyDamping();
    void applyMass();
    void applyGravity();
    void applyKinematic();

    float mass_ = 1.f;
    float drag_ = 0.f;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    bool startAsleep_ = false;
    // Values kept until the body is first built; afterwards the simulation holds them.
    Vec3 velocity_{0.f};
    Vec3 angularVelocity_{0.f};
    Vec3 pendingForce_{0.f};
    Vec3 pendingTorque_{0.f};

    PhysicsWorld* physics_ = nullptr;
    detail::BodyRecord* record_ = nullptr;
};

}  // namespace engine::physics
