// Simulation settings shared by the physics system and the bare yardstick world (BareWorld), so that the
// two simulate exactly the same thing. Bullet types are only named here, never included.
#pragma once

#include <cmath>

class btDiscreteDynamicsWorld;
class btRigidBody;

namespace engine::physics::detail {

constexpr float kGravityY = -9.81f;
constexpr float kDefaultFriction = 0.6f;
constexpr float kDefaultAngularDrag = 0.05f;

// Drag per second (0..inf) as Bullet's damping (the fraction of speed lost per second, 0..1).
inline float dampingFromDrag(float drag) {
    return 1.f - std::exp(-drag);
}

// Gravity, the bounding-box update policy (only moving objects are refreshed each step) and the
// friction and bounciness combination rules.
void configureWorld(btDiscreteDynamicsWorld& world);

// Continuous collision for a dynamic body whose shape holds a sphere of `innerRadius` about its
// centre: a step that would carry it further than that sweeps the sphere along the motion and stops
// at the first solid thing, so a fast ball cannot jump over a thin pane between two steps.
void configureCcd(btRigidBody& body, float innerRadius);

}  // namespace engine::physics::detail
