// The desktop window: SDL2 with an OpenGL 3.3 core context, feeding the mouse, touches and keys to
// the input and drawing the world with the Renderer. registerModule() makes it the app's window
// platform; the app falls back to headless when it cannot start (no display, no GL 3.3).
//
// Sizes and pointer positions are in drawable pixels (on a high-DPI screen, more than the window's
// size in points), from the bottom left.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/app/Platform.h"
#include "engine/render/Batching.h"

namespace engine::app {

struct WindowConfig {
    int width = 540;
    int height = 960;
    std::string title;
    bool vsync = true;
    bool hidden = false;  // for benchmarks: draw without showing a window
    bool resizable = true;
    int msaaSamples = 4;
    uint32_t launchColour = 0x000000;    // 0xRRGGBB, shown as soon as the window is open
    std::filesystem::path programCache;  // linked shader programs kept between launches; empty: none
};

class SdlPlatform : public Platform {
  public:
    // Null with the reason when the window or the GL context cannot be made.
    static std::unique_ptr<SdlPlatform> create(const WindowConfig& config, std::string& error);
    ~SdlPlatform() override;
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    bool headless() const override { return false; }
    bool pumpEvents(input::Input& in, World& world) override;
    void render(World& world) override;
    Vec2 screenSize() const override;
    bool screenshot(const std::filesystem::path& file, std::string& error) override;
    double clockSeconds() const override;
    bool setClipboardText(const std::string& text, std::string& error) override;
    std::string clipboardText() const override;

    const render::RenderStats& stats() const;
    // Waits until the GPU has finished the frames so far (benchmarks time whole frames with it).
    void finish();

  private:
    SdlPlatform();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Makes this window, sized by the app's options, the app's window platform. Calling it again
// changes nothing.
void registerSdlWindow();

}  // namespace engine::app
