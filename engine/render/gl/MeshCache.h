// GPU copies of meshes, and the one buffer of the frame's instances that their batches draw from.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/render/gl/Api.h"

#include "engine/render/Batching.h"
#include "engine/render/Mesh.h"

namespace engine::render::gl {

class MeshCache {
  public:
    MeshCache() = default;
    ~MeshCache();
    MeshCache(const MeshCache&) = delete;
    MeshCache& operator=(const MeshCache&) = delete;

    void init();
    // Puts every batch's instances in the buffer, one run after another; the first instance of
    // each batch's run, in batch order.
    std::vector<size_t> uploadInstances(const std::vector<Batch>& batches);
    // Binds the mesh's vertex array, its instance attributes reading from `firstInstance` on.
    // Returns the number of indices to draw.
    GLsizei bind(const MeshRef& m, size_t firstInstance);
    // Frees the vertex arrays of meshes that no longer exist anywhere.
    void sweep();

  private:
    struct GpuMesh {
        std::weak_ptr<const Mesh> source;
        GLuint vao = 0, vbo = 0, ebo = 0;
        GLsizei indexCount = 0;
    };
    GpuMesh& gpuMesh(const MeshRef& m);
    void pointInstances(size_t firstInstance);
    static void releaseMesh(GpuMesh& g);

    std::unordered_map<const Mesh*, GpuMesh> meshes_;
    GLuint instanceVbo_ = 0;
    std::vector<InstanceData> scratch_;
};

}  // namespace engine::render::gl
