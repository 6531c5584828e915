// Vector, quaternion and matrix types used across the engine and the game (glm underneath).
// World space is right-handed with +Y up; an object's forward is its local -Z, right is +X.
#pragma once

#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;
using Color = glm::vec4;  // linear RGBA, 0..1

inline Quat eulerDegrees(const Vec3& deg) {
    return Quat(glm::radians(deg));
}
inline Vec3 toEulerDegrees(const Quat& q) {
    return glm::degrees(glm::eulerAngles(q));
}
inline Quat angleAxis(float degrees, const Vec3& axis) {
    return glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
}

constexpr Vec3 kWorldUp{0.f, 1.f, 0.f};

// Runs from 0 up to `length` and back down to 0 as `t` grows, repeating every 2 * `length`; for
// negative `t` it mirrors. A length of 0 or less gives 0.
inline float pingPong(float t, float length) {
    if (!(length > 0.f)) return 0.f;
    float m = std::fmod(std::fabs(t), 2.f * length);
    return m <= length ? m : 2.f * length - m;
}

}  // namespace engine
