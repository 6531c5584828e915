// Draws one built-in mesh with a shared material, lit and shadowed.
//
//   {"type": "MeshRenderer", "mesh": "box", "material": "Wood", "castShadows": true,
//    "properties": {"GlowColor": "#ffd040", "GlowStrength": 1}}
//
// "properties" is this renderer's property block. Renderers of one mesh and one material draw
// together in one instanced call, whatever colours or floats their blocks set; a block that sets a
// texture draws in a call of its own kind.
#pragma once

#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/render/EnabledList.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine::render {

// What a renderer draws with: its material under its property block.
struct Surface {
    Vec4 colour{1.f};
    TextureRef baseMap;
    Vec4 emission{0.f, 0.f, 0.f, 1.f};
    float smoothness = 0.3f;
    Vec4 glowColour{0.f};
    float glowStrength = 0.f;
    TextureRef icon;
    bool transparent = false;
};

class MeshRenderer : public Component {
    TUMBRELIX_COMPONENT(MeshRenderer)
  public:
    MeshRef mesh;          // null draws nothing
    MaterialRef material;  // shared with every renderer naming it; null draws with "Default"
    bool castShadows = true;
    bool receiveShadows = true;

    MeshRenderer() = default;
    ~MeshRenderer() override;

    // The material as drawn: `material`, or the default one.
    MaterialRef sharedMaterial() const { return material ? material : defaultMaterial(); }

    // Copies the block; an empty block removes the overrides.
    void setPropertyBlock(const PropertyBlock& block) { block_ = block; }
    void getPropertyBlock(PropertyBlock& out) const { out = block_; }
    const PropertyBlock& propertyBlock() const { return block_; }
    bool hasPropertyBlock() const { return !block_.empty(); }
    void clearPropertyBlock() { block_.clear(); }

    // A property as this renderer shows it: from its block, else from its material.
    Vec4 effectiveColour(std::string_view name, const Vec4& fallback = Vec4(0.f)) const;
    TextureRef effectiveTexture(std::string_view name) const;
    float effectiveFloat(std::string_view name, float fallback = 0.f) const;
    Surface surface() const;

    // The world-space box around the mesh as placed now.
    void worldBounds(Vec3& min, Vec3& max) const;

    void onEnable() override { EnabledList<MeshRenderer>::add(this); }
    void onDisable() override { EnabledList<MeshRenderer>::remove(this); }
    void onDestroy() override { EnabledList<MeshRenderer>::remove(this); }

  private:
    template <class>
    friend class EnabledList;
    PropertyBlock block_;
    size_t enabledSlot_ = EnabledList<MeshRenderer>::kNone;
};

}  // namespace engine::render
