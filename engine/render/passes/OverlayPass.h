// The overlay pass: the interface's 2D draw list, in screen pixels, over the finished scene.
#pragma once

#include <string>

#include "engine/render/gl/Api.h"

#include "engine/core/Math.h"
#include "engine/render/DrawList2D.h"
#include "engine/render/gl/Program.h"
#include "engine/render/gl/ProgramBatch.h"
#include "engine/render/gl/RenderTargets.h"
#include "engine/render/gl/TextureCache.h"
#include "engine/render/passes/Frame.h"

namespace engine::render {

class OverlayPass {
  public:
    OverlayPass(gl::RenderTargets& targets, gl::TextureCache& textures)
        : targets_(targets), textures_(textures) {}
    ~OverlayPass();
    OverlayPass(const OverlayPass&) = delete;
    OverlayPass& operator=(const OverlayPass&) = delete;

    void init(gl::ProgramBatch& programs);
    // Runs the overlay drawers for this screen size and draws their list in order.
    void draw(const Frame& f, Vec2 pixels);

  private:
    gl::RenderTargets& targets_;
    gl::TextureCache& textures_;
    gl::Program program_;
    GLuint vao_ = 0, vbo_ = 0, ebo_ = 0;
    DrawList2D list_;
};

}  // namespace engine::render
