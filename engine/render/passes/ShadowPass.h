// The shadow pass: the sun's depth map of the casters, fitted to what the main camera sees.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/gl/Api.h"

#include "engine/core/Math.h"
#include "engine/render/gl/MeshCache.h"
#include "engine/render/gl/Program.h"
#include "engine/render/gl/ProgramBatch.h"
#include "engine/render/passes/Frame.h"

namespace engine::render {

class Camera;

class ShadowPass {
  public:
    explicit ShadowPass(gl::MeshCache& meshes) : meshes_(meshes) {}
    ~ShadowPass();
    ShadowPass(const ShadowPass&) = delete;
    ShadowPass& operator=(const ShadowPass&) = delete;

    // `mapSize` is clamped to 256..8192 texels a side.
    bool init(gl::ProgramBatch& programs, int mapSize, std::string& error);
    // Draws the map, or turns shadows off for the frame when the sun casts none, there is no
    // camera or nothing casts within its view. The map of an earlier frame is kept when the same
    // casters stand in the same places under the same light view: drawing it again would give the
    // same depths.
    void draw(const Frame& f, const Camera* cam);
    // Binds the map, compared in hardware, for the lit shader to sample.
    void bindMap(int unit) const;

    bool on() const { return on_; }
    const Mat4& lightViewProj() const { return lightViewProj_; }
    float texel() const { return texel_; }                // one texel in 0..1 map coordinates
    float normalOffset() const { return normalOffset_; }  // world units along the normal

  private:
    // What the map in the texture was drawn from: its light view and every caster, in an order
    // of their own (the depths do not depend on the order they are drawn in).
    using Bits = std::array<uint32_t, 16>;  // a matrix's floats, bit for bit
    struct Caster {
        const Mesh* mesh;
        Bits model;
        bool operator==(const Caster&) const = default;
        bool operator<(const Caster& o) const {
            return mesh != o.mesh ? std::less<const Mesh*>()(mesh, o.mesh) : model < o.model;
        }
    };
    static Bits bitsOf(const Mat4& m);
    static std::vector<Caster> castersOf(const Frame& f);

    gl::MeshCache& meshes_;
    bool drawn_ = false;
    Bits drawnViewProj_{};
    std::vector<Caster> drawnCasters_;
    // Holds the drawn casters' meshes, so that no other mesh takes one of their addresses.
    std::vector<MeshRef> drawnMeshes_;
    gl::Program program_;
    GLuint fbo_ = 0, map_ = 0;
    int size_ = 2048;
    bool on_ = false;
    Mat4 lightViewProj_{1.f};
    float texel_ = 0.f, normalOffset_ = 0.f;
};

}  // namespace engine::render
