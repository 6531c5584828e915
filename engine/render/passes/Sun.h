// The frame's sunlight: the scene's main Light, or a soft default sun when it has none.
#pragma once

#include "engine/core/Math.h"

namespace engine {
class World;
}

namespace engine::render {

// Colours here are as they look on screen.
struct Sun {
    Vec3 direction{-0.35f, -0.85f, -0.4f};  // unit once taken from a world, the way light travels
    Vec3 colour{1.f, 0.95f, 0.86f};
    float intensity = 1.f;
    Vec3 sky{0.80f, 0.88f, 0.97f};
    Vec3 ground{0.84f, 0.78f, 0.70f};
    float ambient = 0.45f;
    bool shadows = false;
    float shadowStrength = 0.75f, shadowDistance = 40.f, softness = 1.6f;
};

// The world's main Light with its values clamped to what the shaders take, or the default sun.
Sun sunOf(const World& world);

}  // namespace engine::render
