/*
 * Adds up the active shakes each frame into one position and one rotation offset, and lays them
 * over the camera's local transform. The offset applied last is remembered and taken off before a
 * new one is worked out, so other code's moves are kept and shakes do not build up.
 */
#include "platform/camera/CameraShake.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace platform {

TUMBRELIX_DESCRIBE(CameraShake) {
    t.field("positionInfluence", &CameraShake::positionInfluence);
    t.field("rotationInfluence", &CameraShake::rotationInfluence);
}

namespace {
// Unsigned arithmetic wraps, so negative cells work too. The result runs from -1 for 0 to 1 for
// UINT32_MAX.
float hash(int n) {
    uint32_t x = uint32_t(n) * 747796405u + 2891336453u;
    x = ((x >> ((x >> 28u) + 4u)) ^ x) * 277803737u;
    x = (x >> 22u) ^ x;
    return float(x) / float(UINT32_MAX) * 2.f - 1.f;
}
}  // namespace

float smoothNoise(float x) {
    float f = std::floor(x);
    int i = int(f);
    float t = x - f;
    // For x = 2.25, t is 0.25 and s about 0.104, so the value is a tenth of the way from hash(2)
    // to hash(3).
    float s = t * t * t * (t * (t * 6.f - 15.f) + 10.f);  // smootherstep: no kinks between cells
    return hash(i) + (hash(i + 1) - hash(i)) * s;
}

CameraShake* CameraShake::instance() {
    auto* w = engine::World::currentOrNull();
    if (!w) return nullptr;
    if (auto* cam = w->findWithTag("MainCamera"))
        if (auto* s = cam->getComponent<CameraShake>()) return s;
    return w->findObjectOfType<CameraShake>();
}

void CameraShake::shakeOnce(float magnitude, float roughness, float fadeIn, float fadeOut) {
    // Each shake reads another stretch of the noise, so overlapping ones do not move in step.
    seedCounter_ += 17.31f;
    shakes_.push_back(
        Shake{magnitude, roughness, std::max(fadeIn, 0.f), std::max(fadeOut, 0.f), 0.f, seedCounter_});
}

void CameraShake::removeOffset() {
    auto& t = transform();
    t.setLocalPosition(t.localPosition() - posOffset_);
    t.setLocalRotation(t.localRotation() * glm::inverse(rotOffset_));
    posOffset_ = engine::Vec3(0.f);
    rotOffset_ = engine::Quat(1.f, 0.f, 0.f, 0.f);
}

void CameraShake::lateUpdate() {
    // Must come before the early return, or the last shake's offset would stay on the camera.
    removeOffset();
    if (shakes_.empty()) return;
    float dt = world().time().deltaTime;
    engine::Vec3 pos(0.f), rot(0.f);
    for (auto& s : shakes_) {
        s.age += dt;
        float env;
        // With fadeIn 0.1 and fadeOut 0.4, an age of 0.3 gives 1 - 0.2 / 0.4 = 0.5. A fadeIn of 0
        // skips this branch and its division.
        if (s.age < s.fadeIn)
            env = s.age / s.fadeIn;
        else
            env = s.fadeOut > 0.f ? 1.f - (s.age - s.fadeIn) / s.fadeOut : 0.f;
        env = std::clamp(env, 0.f, 1.f);
        float tick = s.age * s.roughness;
        engine::Vec3 n(smoothNoise(tick + s.seed), smoothNoise(tick + s.seed + 101.f),
                       smoothNoise(tick + s.seed + 211.f));
        pos += n * s.magnitude * env * positionInfluence;
        rot += n * s.magnitude * env * rotationInfluence;
    }
    std::erase_if(shakes_, [](const Shake& s) { return s.age >= s.fadeIn + s.fadeOut; });
    posOffset_ = pos;
    rotOffset_ = engine::eulerDegrees(rot);
    auto& t = transform();
    t.setLocalPosition(t.localPosition() + posOffset_);
    t.setLocalRotation(t.localRotation() * rotOffset_);
}

void CameraShake::onDisable() {
    removeOffset();
}

}  // namespace platform
