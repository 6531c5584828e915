// Reading the frame's sunlight from the scene's main Light, within the ranges the shaders take.
#include "engine/render/passes/Sun.h"

#include <algorithm>

#include "engine/render/Light.h"

namespace engine::render {

Sun sunOf(const World& world) {
    Sun s;
    if (const Light* l = Light::main(world)) {
        s.direction = l->direction();
        s.colour = Vec3(l->colour);
        s.intensity = std::max(l->intensity, 0.f);
        s.sky = Vec3(l->ambientSky);
        s.ground = Vec3(l->ambientGround);
        s.ambient = std::max(l->ambientIntensity, 0.f);
        s.shadows = l->shadows;
        s.shadowStrength = std::clamp(l->shadowStrength, 0.f, 1.f);
        s.shadowDistance = std::max(l->shadowDistance, 1.f);
        s.softness = std::clamp(l->shadowSoftness, 0.f, 8.f);
    }
    s.direction = glm::normalize(s.direction);
    return s;
}

}  // namespace engine::render
