// The sprites and particles pass: camera backgrounds, world sprites and particle systems.
#pragma once

#include <string>
#include <vector>

#include "engine/render/gl/Api.h"

#include "engine/core/Math.h"
#include "engine/render/gl/Program.h"
#include "engine/render/gl/ProgramBatch.h"
#include "engine/render/gl/TextureCache.h"
#include "engine/render/passes/Frame.h"

namespace engine::render {

class Camera;
class SpriteRenderer;

class SpritePass {
  public:
    explicit SpritePass(gl::TextureCache& textures) : textures_(textures) {}
    ~SpritePass();
    SpritePass(const SpritePass&) = delete;
    SpritePass& operator=(const SpritePass&) = delete;

    void init(gl::ProgramBatch& programs);
    // The camera's first child's sprite, which fills the frame behind everything, or null.
    static const SpriteRenderer* backgroundOf(const Camera& cam);
    // The background where nothing opaque was drawn yet: at the far plane, depth tested, so that
    // the pixels the scene covers cost nothing (drawn first, every one of them was shaded twice).
    void drawBackground(const Frame& f, const SpriteRenderer& background);
    // Sprites in the world by sorting order, then far to near, blended over the opaque scene.
    void drawWorldSprites(const Frame& f, const Camera& cam, const Mat4& viewProj);
    // Every live particle as a camera-facing quad, one draw per run of systems that look alike.
    void drawParticles(const Frame& f, const Camera& cam, const Mat4& viewProj);

  private:
    struct ParticleInstance {
        Vec4 posSize;
        Vec4 colour;
        Vec4 trailSpin;  // world-space trail, spin in radians
    };

    gl::TextureCache& textures_;
    gl::Program sprite_, particle_;
    GLuint quadVao_ = 0, quadVbo_ = 0;
    GLuint particleVao_ = 0, particleVbo_ = 0;
    std::vector<ParticleInstance> scratch_;
};

}  // namespace engine::render
