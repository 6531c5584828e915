// The camera pass: clearing for a camera and drawing the lit, shadowed mesh batches it sees.
#pragma once

#include <string>

#include "engine/core/Math.h"
#include "engine/render/gl/MeshCache.h"
#include "engine/render/gl/Program.h"
#include "engine/render/gl/ProgramBatch.h"
#include "engine/render/gl/RenderTargets.h"
#include "engine/render/gl/TextureCache.h"
#include "engine/render/passes/Frame.h"
#include "engine/render/passes/ShadowPass.h"

namespace engine::render {

class Camera;
class SpriteRenderer;

class CameraPass {
  public:
    CameraPass(gl::RenderTargets& targets, gl::MeshCache& meshes, gl::TextureCache& textures,
               const ShadowPass& shadows)
        : targets_(targets), meshes_(meshes), textures_(textures), shadows_(shadows) {}

    void init(gl::ProgramBatch& programs);
    // With no camera at all the frame is a plain pale sky.
    void clearWithoutCamera();
    // The first camera clears colour and depth, each one over it depth only.
    void begin(const Camera& cam, bool first);
    // Opaque batches, near to far; distant ones fade into the horizon of `background`, if any.
    void drawOpaque(const Frame& f, const Camera& cam, const Mat4& viewProj,
                    const SpriteRenderer* background);
    // A see-through shell round every opaque instance whose property block (or material) glows,
    // over the opaque scene and its background.
    void drawHalos(const Frame& f);
    // See-through batches over the opaque scene, without writing depth.
    void drawTransparent(const Frame& f);

  private:
    void drawBatches(const Frame& f, bool transparent);

    gl::RenderTargets& targets_;
    gl::MeshCache& meshes_;
    gl::TextureCache& textures_;
    const ShadowPass& shadows_;
    gl::Program program_;
    // The same program without the code for icons, edges, glow and halos, for the batches that
    // have none of them.
    gl::Program lean_;
    std::string leanFS_;
};

}  // namespace engine::render
