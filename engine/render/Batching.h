// Grouping renderers into instanced draws: every renderer of one mesh with one material (and the
// same textures and shadow flags) becomes one instance of one batch, so the number of draw calls
// follows the number of kinds of thing on screen, not the number of blocks. Pure logic: no GL.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {
class World;
}

namespace engine::render {

class MeshRenderer;

// One instance as the shader takes it.
struct InstanceData {
    Mat4 model{1.f};
    Vec4 colour{1.f};
    Vec4 emission{0.f};  // rgb, w = smoothness
    Vec4 glow{0.f};      // rgb, w = strength
    Vec4 flags{0.f};     // x = receives shadows
};

struct Batch {
    MeshRef mesh;
    MaterialRef material;
    TextureRef baseMap;  // null draws untextured
    TextureRef icon;
    bool transparent = false;
    bool castShadows = true;
    std::vector<InstanceData> instances;
};

// Frame counters, for benchmarks and the console.
struct RenderStats {
    uint64_t frame = 0;
    int drawCalls = 0;           // every draw call of the frame
    int sceneDrawCalls = 0;      // mesh batches of the main pass
    int shadowDrawCalls = 0;     // mesh batches of the shadow pass
    bool shadowMapKept = false;  // the shadow map of an earlier frame served this one
    int batches = 0;
    int instances = 0;      // mesh instances drawn in the main pass
    int64_t triangles = 0;  // triangles drawn in the main pass (meshes, sprites, particles)
    int particles = 0;
    int overlayDrawCalls = 0;
    double cpuMs = 0.0;  // time inside Renderer::render for the frame
};

// Batches for these renderers, in order of first appearance. Renderers without a mesh, and those
// not active and enabled, are left out.
std::vector<Batch> buildBatches(const std::vector<const MeshRenderer*>& renderers);
// The same for every enabled renderer of the world.
std::vector<Batch> collectBatches(const World& world);
// Orders each batch's instances for a camera at `eye`: opaque ones near to far, so hidden surfaces
// fail the depth test before shading; blended ones far to near, so they layer correctly.
void sortForView(std::vector<Batch>& batches, Vec3 eye);

}  // namespace engine::render
