// The frame's multisampled colour and depth buffers, and the resolved copy that is shown and read.
#pragma once

#include <string>

#include "engine/render/gl/Api.h"

#include "engine/render/Texture.h"

namespace engine::render::gl {

class RenderTargets {
  public:
    RenderTargets() = default;
    ~RenderTargets();
    RenderTargets(const RenderTargets&) = delete;
    RenderTargets& operator=(const RenderTargets&) = delete;

    // The sample count asked for, lowered to what the driver offers; under 2 is none.
    void chooseSamples(int wanted);
    // (Re)builds the buffers for this size. False with a reason when the driver cannot.
    bool ensure(int w, int h, std::string& error);
    // Draws from here on go into the multisampled frame, over all of it.
    void bindScene() const;
    // Resolves the samples, keeps the result for readPixels and copies it to the window.
    void present();
    // The last frame presented, rows from the bottom up.
    bool read(Image& out, std::string& error) const;

    int width() const { return width_; }
    int height() const { return height_; }
    int samples() const { return samples_; }

  private:
    void release();

    GLuint msaaFbo_ = 0, msaaColour_ = 0, msaaDepth_ = 0;
    GLuint resolveFbo_ = 0, resolveColour_ = 0;
    int width_ = 0, height_ = 0;
    int samples_ = 0;
    bool hasFrame_ = false;
};

}  // namespace engine::render::gl
