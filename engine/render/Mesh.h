// Triangle meshes on the CPU side, and the built-in shapes every model here is made of.
//
// Built-in meshes, all centred on the origin with unit size:
//   "box"       1 x 1 x 1 cube; each face has its own UVs 0..1
//   "sphere"    diameter 1
//   "cylinder"  diameter 1, height 1 along Y, with caps
//   "plane"     1 x 1 in XZ facing +Y
// Bigger models are objects with child renderers, each a scaled built-in shape.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

namespace engine::render {

struct MeshVertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
};

struct Mesh {
    std::string name;
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;  // triangles, counter-clockwise seen from outside
    Vec3 boundsMin{0.f}, boundsMax{0.f};
    // Faces carry UVs 0..1 that end at real edges, so the renderer may shade those edges (boxes).
    bool uvEdges = false;

    size_t triangleCount() const { return indices.size() / 3; }
    void computeBounds();
};

using MeshRef = std::shared_ptr<const Mesh>;

Mesh makeBox();
Mesh makeSphere(int segments = 32, int rings = 16);
Mesh makeCylinder(int segments = 32);
Mesh makePlane();

// A built-in mesh or one registered by code; null for an unknown name.
MeshRef findMesh(const std::string& name);
void registerMesh(MeshRef mesh);

}  // namespace engine::render

namespace engine {
// A mesh by name ("box"), or null for none. An unknown name is rejected when the file loads.
template <>
struct Codec<render::MeshRef> {
    static void read(const Json& j, render::MeshRef& v, LoadContext& c);
    static Json write(const render::MeshRef& v) { return v ? Json(v->name) : Json(nullptr); }
};
}  // namespace engine
