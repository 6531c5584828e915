/*
 * Resolves what a renderer draws with and where it stands. Each property comes from the renderer's
 * block if set there, else from its material, else from a fallback; surface() gathers the results
 * into one Surface.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/GameObject.h"

namespace engine::render {

TUMBRELIX_DESCRIBE(MeshRenderer) {
    t.field("mesh", &MeshRenderer::mesh);
    t.field("material", &MeshRenderer::material);
    t.field("castShadows", &MeshRenderer::castShadows);
    t.field("receiveShadows", &MeshRenderer::receiveShadows);
    t.field("properties", &MeshRenderer::block_);
}

MeshRenderer::~MeshRenderer() {
    // The list was given this object's address in onEnable(), so the entry must not outlive it,
    // even if no disable or destroy call came first.
    EnabledList<MeshRenderer>::remove(this);
}

Vec4 MeshRenderer::effectiveColour(std::string_view name, const Vec4& fallback) const {
    if (block_.hasColour(name)) return block_.colour(name);
    return sharedMaterial()->properties().colour(name, fallback);
}

TextureRef MeshRenderer::effectiveTexture(std::string_view name) const {
    // Presence decides, not the value: an empty texture set in the block still hides the
    // material's.
    if (block_.hasTexture(name)) return block_.texture(name);
    return sharedMaterial()->properties().texture(name);
}

float MeshRenderer::effectiveFloat(std::string_view name, float fallback) const {
    if (block_.hasFloat(name)) return block_.getFloat(name);
    return sharedMaterial()->properties().getFloat(name, fallback);
}

Surface MeshRenderer::surface() const {
    Surface s;
    const auto& mat = *sharedMaterial();
    s.colour = effectiveColour(prop::kBaseColour, Vec4(1.f));
    s.baseMap = effectiveTexture(prop::kBaseMap);
    s.emission = effectiveColour(prop::kEmission, Vec4(0.f, 0.f, 0.f, 1.f));
    s.smoothness = effectiveFloat(prop::kSmoothness, 0.3f);
    s.glowColour = effectiveColour(prop::kGlowColour, Vec4(0.f));
    // A glow colour alone glows at full strength.
    bool glowSet = block_.hasColour(prop::kGlowColour) || mat.properties().hasColour(prop::kGlowColour);
    // A colour without a strength gives 1, neither gives 0, and an explicit strength of 0.5 stays
    // 0.5 either way.
    s.glowStrength = effectiveFloat(prop::kGlowStrength, glowSet ? 1.f : 0.f);
    s.icon = effectiveTexture(prop::kIcon);
    s.transparent = mat.transparent();
    return s;
}

void MeshRenderer::worldBounds(Vec3& min, Vec3& max) const {
    Vec3 lo = mesh ? mesh->boundsMin : Vec3(0.f), hi = mesh ? mesh->boundsMax : Vec3(0.f);
    Mat4 m = transform().localToWorld();
    Vec3 centre = Vec3(m * Vec4((lo + hi) * 0.5f, 1.f));
    Vec3 half = (hi - lo) * 0.5f;
    // The box of a transformed box: |M| times the half extents.
    Vec3 ext(0.f);
    // Absolute values stop the axes cancelling out: a unit box turned 45 degrees about Y reaches
    // 0.354 + 0.354 = 0.707 along X.
    for (int i = 0; i < 3; ++i) ext += glm::abs(Vec3(m[i])) * half[i];
    min = centre - ext;
    max = centre + ext;
}

}  // namespace engine::render
