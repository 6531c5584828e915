// Draws a world with OpenGL 3.3 core: the sky, lit and shadowed mesh batches (one instanced call
// per batch), world sprites, particles and last the 2D overlay of the interface, into a 4x
// multisampled frame that is then shown. Needs a current GL context; the window platform owns one.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/render/Batching.h"
#include "engine/render/Texture.h"

namespace engine {
class World;
}

namespace engine::render {

struct RendererSettings {
    int msaaSamples = 4;  // lowered to what the driver offers; 0 or 1 turns it off
    int shadowMapSize = 2048;
    // Where linked programs are kept between launches, when the driver can hand them back; empty
    // for none.
    std::filesystem::path programCache;
};

class Renderer {
  public:
    // Builds shaders and buffers in the current context. Null with the reason when it cannot.
    static std::unique_ptr<Renderer> create(std::string& error, const RendererSettings& settings = {});
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws the world at this size in pixels into the current window's framebuffer (not shown:
    // the platform swaps). `time` drives pulsing effects.
    void render(const World& world, Vec2 pixels, double time);
    // The last frame drawn, rows from the bottom up. False with a reason when there is none.
    bool readPixels(Image& out, std::string& error) const;

    const RenderStats& stats() const;
    int msaaSamples() const;

  private:
    Renderer();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The counters of the last frame any renderer drew.
const RenderStats& lastFrameStats();

}  // namespace engine::render
