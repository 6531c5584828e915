/*
 * Builds the box, sphere, cylinder and plane as indexed triangles and keeps them in a registry
 * keyed by mesh name. Each builder appends vertices and indices, then calls computeBounds() last,
 * since the bounds are stored and don't follow later vertex changes. The first access to meshes()
 * builds the four shapes; findMesh(), registerMesh() and, through findMesh(), the JSON reader
 * share that one map.
 */
#include "engine/render/Mesh.h"

#include <cmath>
#include <map>

#include "engine/core/Log.h"

namespace engine::render {

void Mesh::computeBounds() {
    if (vertices.empty()) {
        boundsMin = boundsMax = Vec3(0.f);
        return;
    }
    // Starting from a real vertex rather than zero keeps the bounds tight away from the origin: x
    // values 2 and 5 give 2..5, not 0..5.
    boundsMin = boundsMax = vertices[0].position;
    for (auto& v : vertices) {
        boundsMin = glm::min(boundsMin, v.position);
        boundsMax = glm::max(boundsMax, v.position);
    }
}

namespace {
constexpr float kPi = 3.14159265358979f;

// A quad from four corners counter-clockwise seen from outside, with its UVs 0..1.
void addQuad(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
    auto base = uint32_t(m.vertices.size());
    m.vertices.push_back({a, n, {0, 0}});
    m.vertices.push_back({b, n, {1, 0}});
    m.vertices.push_back({c, n, {1, 1}});
    m.vertices.push_back({d, n, {0, 1}});
    // Both triangles keep the corners' winding. Adding base skips the vertices already present:
    // the second face of a box gets 4, 5, 6 and 4, 6, 7.
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + i);
}
}  // namespace

Mesh makeBox() {
    Mesh m;
    m.name = "box";
    const float h = 0.5f;
    addQuad(m, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, {0, 0, 1});       // +Z
    addQuad(m, {h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {0, 0, -1});  // -Z
    addQuad(m, {h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h}, {1, 0, 0});       // +X
    addQuad(m, {-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-1, 0, 0});  // -X
    addQuad(m, {-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h}, {0, 1, 0});       // +Y
    addQuad(m, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0});  // -Y
    m.uvEdges = true;
    m.computeBounds();
    return m;
}

Mesh makeSphere(int segments, int rings) {
    Mesh m;
    m.name = "sphere";
    segments = std::max(segments, 3);
    // With a single ring both triangles of every cell would be skipped below, leaving an empty
    // mesh.
    rings = std::max(rings, 2);
    for (int r = 0; r <= rings; ++r) {
        float v = float(r) / float(rings);
        float phi = v * kPi;  // from the bottom pole up
        // The extra column repeats the first positions with u = 1, so the last segment doesn't run
        // the texture backwards. The defaults give 33 x 17 = 561 vertices.
        for (int s = 0; s <= segments; ++s) {
            float u = float(s) / float(segments);
            float theta = u * 2.f * kPi;
            Vec3 n(-std::sin(phi) * std::sin(theta), -std::cos(phi), -std::sin(phi) * std::cos(theta));
            m.vertices.push_back({n * 0.5f, n, {u, v}});
        }
    }
    const auto row = uint32_t(segments + 1);
    for (uint32_t r = 0; r < uint32_t(rings); ++r)
        for (uint32_t s = 0; s < uint32_t(segments); ++s) {
            uint32_t a = r * row + s, b = a + 1, c = a + row, d = c + 1;
            // At the bottom pole a and b coincide, at the top pole c and d do, so the triangle
            // without area is left out: 32 x 16 cells give 960 triangles, not 1024.
            if (r != 0) m.indices.insert(m.indices.end(), {a, b, d});
            if (r != uint32_t(rings) - 1) m.indices.insert(m.indices.end(), {a, d, c});
        }
    m.computeBounds();
    return m;
}

Mesh makeCylinder(int segments) {
    Mesh m;
    m.name = "cylinder";
    segments = std::max(segments, 3);
    const float h = 0.5f, r = 0.5f;
    for (int s = 0; s <= segments; ++s) {
        float u = float(s) / float(segments);
        float t = u * 2.f * kPi;
        Vec3 n(std::sin(t), 0.f, std::cos(t));
        m.vertices.push_back({Vec3(n.x * r, -h, n.z * r), n, {u, 0.f}});
        m.vertices.push_back({Vec3(n.x * r, h, n.z * r), n, {u, 1.f}});
    }
    for (uint32_t s = 0; s < uint32_t(segments); ++s) {
        uint32_t a = s * 2, b = a + 1, c = a + 2, d = a + 3;
        m.indices.insert(m.indices.end(), {a, c, d, a, d, b});
    }
    // The caps need their own rim vertices because their normals point along Y, while those of the
    // side point outwards.
    for (int cap = 0; cap < 2; ++cap) {
        float y = cap ? h : -h;
        Vec3 n(0.f, cap ? 1.f : -1.f, 0.f);
        auto centre = uint32_t(m.vertices.size());
        m.vertices.push_back({Vec3(0.f, y, 0.f), n, {0.5f, 0.5f}});
        for (int s = 0; s <= segments; ++s) {
            float t = float(s) / float(segments) * 2.f * kPi;
            Vec3 p(std::sin(t) * r, y, std::cos(t) * r);
            m.vertices.push_back({p, n, {0.5f + p.x, 0.5f + p.z}});
        }
        for (uint32_t s = 0; s < uint32_t(segments); ++s) {
            uint32_t a = centre + 1 + s, b = a + 1;
            // The rim runs from +Z towards +X, counter-clockwise from above but clockwise from
            // below, so the bottom cap swaps its rim vertices.
            if (cap)
                m.indices.insert(m.indices.end(), {centre, a, b});
            else
                m.indices.insert(m.indices.end(), {centre, b, a});
        }
    }
    m.computeBounds();
    return m;
}

Mesh makePlane() {
    Mesh m;
    m.name = "plane";
    const float h = 0.5f;
    addQuad(m, {-h, 0, h}, {h, 0, h}, {h, 0, -h}, {-h, 0, -h}, {0, 1, 0});
    m.computeBounds();
    return m;
}

namespace {
std::map<std::string, MeshRef, std::less<>>& meshes() {
    static std::map<std::string, MeshRef, std::less<>> m = [] {
        std::map<std::string, MeshRef, std::less<>> r;
        // A function pointer carries no default arguments, so lambdas wrap the two builders that
        // have them.
        for (Mesh (*make)() :
             {&makeBox, +[] { return makeSphere(); }, +[] { return makeCylinder(); }, &makePlane}) {
            auto mesh = std::make_shared<Mesh>(make());
            r[mesh->name] = mesh;
        }
        return r;
    }();
    return m;
}
}  // namespace

MeshRef findMesh(const std::string& name) {
    auto& m = meshes();
    auto it = m.find(name);
    return it == m.end() ? nullptr : it->second;
}

void registerMesh(MeshRef mesh) {
    if (!mesh || mesh->name.empty()) {
        log::warn("registerMesh: a null or unnamed mesh was ignored");
        return;
    }
    // The name is read as the key before the assignment moves the pointer. An existing entry of
    // that name is replaced, built-in ones included; holders of the old mesh keep it alive.
    meshes()[mesh->name] = std::move(mesh);
}

}  // namespace engine::render

namespace engine {
void Codec<render::MeshRef>::read(const Json& j, render::MeshRef& v, LoadContext& c) {
    if (j.is_null()) {
        v = nullptr;
        return;
    }
    if (!j.is_string()) c.fail(std::string("expected a mesh name, found ") + j.type_name());
    auto m = render::findMesh(j.get<std::string>());
    if (!m) c.fail("unknown mesh '" + j.get<std::string>() + "' (built in: box, sphere, cylinder, plane)");
    v = m;
}
}  // namespace engine
