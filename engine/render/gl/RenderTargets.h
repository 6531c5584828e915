// The frame's multisampled colour and depth buffers, and the resolved copy that is shown and read.
//
// On desktop GL the samples are averaged straight into the window by a program of our own, not by
// glBlitFramebuffer: a software driver builds its blit shaders on the first blit of a launch (most
// of a hundred milliseconds on the first frame) and keeps none of them, where our programs come
// from the program cache. The resolved copy a screenshot reads is made by the same program, only
// when one is asked for. OpenGL ES 3.0 has no multisampled textures to read the samples from, so
// there the frame is blitted.
#pragma once

#include <string>

#include "engine/render/gl/Api.h"
#include "engine/render/gl/Program.h"

#include "engine/render/Texture.h"

namespace engine::render::gl {

class RenderTargets {
  public:
    RenderTargets() = default;
    ~RenderTargets();
    RenderTargets(const RenderTargets&) = delete;
    RenderTargets& operator=(const RenderTargets&) = delete;

    // Adds the programs that resolve and show the frame (none where it is blitted).
    void init(ProgramBatch& programs);
    // The sample count asked for, lowered to what the driver offers; under 2 is none.
    void chooseSamples(int wanted);
    // (Re)builds the buffers for this size. False with a reason when the driver cannot.
    bool ensure(int w, int h, std::string& error);
    // Draws from here on go into the multisampled frame, over all of it.
    void bindScene() const;
    // Resolves the samples into the window (and, where the frame is blitted, into the copy kept
    // for reading).
    void present();
    // The last frame presented, rows from the bottom up: what the window was given.
    bool read(Image& out, std::string& error);

    int width() const { return width_; }
    int height() const { return height_; }
    int samples() const { return samples_; }

  private:
    void release();
    // Fills the bound frame buffer with the colour texture `source` through `program`, pixel for pixel.
    void drawOver(Program& program, GLuint source, bool multisampled) const;
    void prepareDrawOver() const;
    // The frame buffer holding the last frame resolved, resolving it first where needed.
    GLuint frameToRead();

    // The colour buffers are textures where our programs read them, else render buffers.
    GLuint msaaFbo_ = 0, msaaColour_ = 0, msaaDepth_ = 0;
    GLuint resolveFbo_ = 0, resolveColour_ = 0;
    Program resolve_, copy_;
    GLuint vao_ = 0;  // core profiles draw nothing without one, though the triangle needs no vertices
    int width_ = 0, height_ = 0;
    int samples_ = 0;
    bool hasFrame_ = false;
    bool resolved_ = false;  // the resolved copy holds the last frame presented
};

}  // namespace engine::render::gl
