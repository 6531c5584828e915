// Uploading meshes to vertex arrays and pointing their per-instance attributes at a batch's run.
#include "engine/render/gl/MeshCache.h"

namespace engine::render::gl {

// Deletes GL objects, so the context must still be current when the cache is destroyed.
MeshCache::~MeshCache() {
    for (auto& [ptr, m] : meshes_) releaseMesh(m);
    glDeleteBuffers(1, &instanceVbo_);
}

// Kept apart from the constructor because it needs a current context; it must run before instances
// are uploaded.
void MeshCache::init() {
    glGenBuffers(1, &instanceVbo_);
}

// The names in `g` are not reset, so a caller must erase the entry or generate new ones straight
// after.
void MeshCache::releaseMesh(GpuMesh& g) {
    glDeleteVertexArrays(1, &g.vao);
    glDeleteBuffers(1, &g.vbo);
    glDeleteBuffers(1, &g.ebo);
}

std::vector<size_t> MeshCache::uploadInstances(const std::vector<Batch>& batches) {
    scratch_.clear();
    std::vector<size_t> firsts(batches.size());
    for (size_t i = 0; i < batches.size(); ++i) {
        // Batches of 3, 0 and 2 instances start at 0, 3 and 3. These starts hold until the next
        // upload, which replaces the whole buffer.
        firsts[i] = scratch_.size();
        scratch_.insert(scratch_.end(), batches[i].instances.begin(), batches[i].instances.end());
    }
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(scratch_.size() * sizeof(InstanceData)), scratch_.data(),
                 GL_STREAM_DRAW);
    return firsts;
}

// The mesh comes first because creating one ends with no vertex array bound. The instance pointers
// are then set in the bound array, and it stays bound for the draw.
GLsizei MeshCache::bind(const MeshRef& m, size_t firstInstance) {
    GpuMesh& g = gpuMesh(m);
    glBindVertexArray(g.vao);
    pointInstances(firstInstance);
    return g.indexCount;
}

void MeshCache::sweep() {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.source.expired()) {
            releaseMesh(it->second);
            // Erasing returns the next entry, so the iterator moves on only in the other branch.
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
}

MeshCache::GpuMesh& MeshCache::gpuMesh(const MeshRef& m) {
    auto& g = meshes_[m.get()];
    // The key is a bare address, which a new mesh may reuse after an old one dies. Comparing the
    // live owner catches that, and the stale buffers are released before new ones are made.
    if (g.vao && g.source.lock() == m) return g;
    if (g.vao) releaseMesh(g);
    g.source = m;
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ebo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m->vertices.size() * sizeof(MeshVertex)), m->vertices.data(),
                 GL_STATIC_DRAW);
    // The vertex array records this binding, so the index buffer must be bound while the array is,
    // and not unbound before it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m->indices.size() * sizeof(uint32_t)), m->indices.data(),
                 GL_STATIC_DRAW);
    const auto stride = GLsizei(sizeof(MeshVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    for (GLuint a = 3; a <= 10; ++a) {
        glEnableVertexAttribArray(a);
        // Divisor 1 advances these attributes once per instance, not per vertex. Their pointers
        // are left to pointInstances.
        glVertexAttribDivisor(a, 1);
    }
    g.indexCount = GLsizei(m->indices.size());
    glBindVertexArray(0);
    return g;
}

// The per-instance attributes of the bound vertex array, at one batch's run of instances.
void MeshCache::pointInstances(size_t firstInstance) {
    // Each pointer call captures the buffer bound at that moment, so this must come first.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    const auto stride = GLsizei(sizeof(InstanceData));
    const size_t base = firstInstance * sizeof(InstanceData);
    // A matrix attribute takes four locations, 3 to 6, one column of four floats each.
    for (GLuint c = 0; c < 4; ++c)
        glVertexAttribPointer(
            3 + c, 4, GL_FLOAT, GL_FALSE, stride,
            reinterpret_cast<void*>(base + offsetof(InstanceData, model) + c * sizeof(Vec4)));
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(base + offsetof(InstanceData, colour)));
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(base + offsetof(InstanceData, emission)));
    glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(base + offsetof(InstanceData, glow)));
    glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(base + offsetof(InstanceData, flags)));
}

}  // namespace engine::render::gl
