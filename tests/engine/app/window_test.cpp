// The SDL window backend: the app module makes it the window platform, and it fails cleanly
// where there is no display.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/app/Module.h"
#include "engine/app/Platform.h"
#include "engine/app/SdlPlatform.h"

using namespace engine;
using namespace engine::app;

TEST(AppModule, RegistersTheWindowOnceHoweverOftenCalled) {
    app::registerModule();
    const PlatformFactory window = windowPlatform();
    EXPECT_NE(window, nullptr);
    app::registerModule();
    EXPECT_EQ(windowPlatform(), window);
}

TEST(Window, WithoutAUsableDisplayTheFactoryReportsWhy) {
    // A video driver that does not exist stands in for a machine without a display.
    const char* old = std::getenv("SDL_VIDEODRIVER");
    std::string saved = old ? old : "";
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    std::string error;
    auto p = SdlPlatform::create(WindowConfig{}, error);
    if (old)
        setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
    EXPECT_EQ(p, nullptr);
    EXPECT_FALSE(error.empty());
}
