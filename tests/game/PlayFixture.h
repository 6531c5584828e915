// A small playable scene (tests/game/data): camera, cannon, a heads-up display with a bomb
// button, physics and audio.
#pragma once

#include <gtest/gtest.h>

#include "engine/audio/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/storage/Stores.h"
#include "engine/ui/Automation.h"
#include "game/cannon/CannonController.h"
#include "game/stage/ButtonCanvas.h"
#include "platform/localization/Localization.h"
#include "tests/game/GameTestSupport.h"

// Boots the "play" scene and drives it through the pointer in steps of a sixtieth of a second, so
// a test can act as a player would and then look at the world, the log and the tagged objects.
// SetUp builds in a fixed order: storage, language, test assets, cleared class-wide state, log
// capture, then the world that relies on them. Press and release both run a frame, so the game
// sees a tap as two separate events.
class PlayFixture : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        engine::assets::setRoot(TUMBRELIX_ASSET_DIR);
        // Called for its effect: a singleton first created here starts with the shipped assets as
        // root, before SetUp switches to the test data.
        platform::Localization::instance();
    }
    void SetUp() override {
        using namespace engine;
        dir = gametest::scratchDir("play");
        // A process id can come round again, so an old folder of the same name might still hold
        // saves.
        std::filesystem::remove_all(dir);
        stores = std::make_unique<storage::Stores>(dir);
        storage::setCurrentStores(stores.get());
        platform::Localization::instance().setLanguage("English");
        assets::setRoot(GAME_TEST_DATA);
        gametest::freshProcess({540, 960});
        // The sink captures this fixture, so TearDown has to remove it before the object goes.
        log::setSink([this](LogLevel, std::string_view s) { lines.emplace_back(s); });
        world = std::make_unique<World>();
        audio::Engine::of(*world);
        world->loadScene("play");
        frame();
    }
    void TearDown() override {
        engine::log::setSink(nullptr);
        // The current stores are a raw pointer into this fixture, so the world goes first, while
        // they still exist.
        world.reset();
        stores.reset();
        std::filesystem::remove_all(dir);
    }
    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            engine::input::current().beginFrame();
            world->frame(1.f / 60);
        }
    }
    // Rounds to the nearest frame: 0.01 s is 0.6 frames and runs one.
    void seconds(float s) { frame(int(s * 60 + 0.5f)); }
    void press(float x, float y) {
        engine::input::current().pointerMove({x, y});
        engine::input::current().pointerPress({x, y});
        frame();
    }
    void release() {
        engine::input::current().pointerRelease(engine::input::current().pointerPosition());
        frame();
    }
    void tap(float x, float y) {
        press(x, y);
        release();
    }
    game::CannonController& cannon() {
        return *world->findWithTag("Player")->getComponent<game::CannonController>();
    }
    engine::GameObject* obj(const std::string& path) { return engine::ui::findAnyObject(*world, path); }
    size_t count(const char* tag) { return world->countWithTag(tag); }
    // Counts whole lines equal to the text; a line that merely contains it does not count.
    int logged(const std::string& text) { return int(std::count(lines.begin(), lines.end(), text)); }
    std::string clipOf(const char* path) {
        auto* s = obj(path)->getComponent<engine::audio::AudioSource>();
        return s->clip.name;
    }

    std::filesystem::path dir;
    std::unique_ptr<engine::storage::Stores> stores;
    std::unique_ptr<engine::World> world;
    std::vector<std::string> lines;
};
