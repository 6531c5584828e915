// What the application runs on: a window with its renderer and devices, or nothing at all
// (headless: tests, bots, benchmarks). A phone port adds a platform here; game code never sees it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Math.h"

namespace engine {
class World;
namespace input {
class Input;
}
}  // namespace engine

namespace engine::app {

struct Options;

class Platform {
  public:
    virtual ~Platform() = default;
    virtual bool headless() const = 0;
    // Moves window and device events into `in` and tells the world about focus changes.
    // Returns false once the player has asked to quit.
    virtual bool pumpEvents(input::Input& in, World& world) = 0;
    // Draws the world and shows the frame.
    virtual void render(World& world) = 0;
    virtual Vec2 screenSize() const = 0;
    // Writes a PNG of what the window shows; false with a reason when it cannot.
    virtual bool screenshot(const std::filesystem::path& file, std::string& error) = 0;
    // Seconds since start-up on the wall clock.
    virtual double clockSeconds() const = 0;
    // The system clipboard's text. A headless run keeps a clipboard of its own, in memory, so
    // what a test copies can be read back.
    virtual bool setClipboardText(const std::string& text, std::string& error) = 0;
    virtual std::string clipboardText() const = 0;
};

std::unique_ptr<Platform> makeHeadlessPlatform(Vec2 screenSize);

// A window backend is made the window platform by its module's register function
// (app::registerModule for SDL); without one the app has no window to open.
using PlatformFactory = std::unique_ptr<Platform> (*)(const Options& options, std::string& error);
void registerWindowPlatform(PlatformFactory factory);
PlatformFactory windowPlatform();

}  // namespace engine::app
