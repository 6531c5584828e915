/*
 * Provides the windowless platform and holds the factory for the windowed one. The factory is a
 * single slot shared by the whole program, so the last registration wins.
 */
#include "engine/app/Platform.h"

#include <chrono>

#include "engine/core/World.h"
#include "engine/input/Input.h"

namespace engine::app {

namespace {

class HeadlessPlatform : public Platform {
  public:
    explicit HeadlessPlatform(Vec2 size) : size_(size), start_(std::chrono::steady_clock::now()) {}
    bool headless() const override { return true; }
    bool pumpEvents(input::Input& in, World&) override {
        // Input gets the fixed size on each pump, as there is no window to report one. The result
        // is always true, so a quit has to come from elsewhere.
        in.setScreenSize(size_);
        return true;
    }
    void render(World&) override {}
    Vec2 screenSize() const override { return size_; }
    bool screenshot(const std::filesystem::path&, std::string& error) override {
        error = "a headless run has no window to capture";
        return false;
    }
    double clockSeconds() const override {
        // The steady clock never goes backwards when the system time is changed.
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }
    bool setClipboardText(const std::string& text, std::string&) override {
        clipboard_ = text;
        return true;
    }
    std::string clipboardText() const override { return clipboard_; }

  private:
    std::string clipboard_;
    Vec2 size_;
    std::chrono::steady_clock::time_point start_;
};

// Stays null until a backend registers, so callers of windowPlatform() must check it.
PlatformFactory g_window = nullptr;

}  // namespace

std::unique_ptr<Platform> makeHeadlessPlatform(Vec2 screenSize) {
    return std::make_unique<HeadlessPlatform>(screenSize);
}

void registerWindowPlatform(PlatformFactory factory) {
    g_window = factory;
}
PlatformFactory windowPlatform() {
    return g_window;
}

}  // namespace engine::app
