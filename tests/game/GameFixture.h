// The shipped game scene (assets/scenes/game.json) with its real templates, run headless with the
// null audio output on a fresh data folder: what a player would see and hear, counted.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/storage/Stores.h"
#include "engine/ui/Automation.h"
#include "game/cannon/CannonController.h"
#include "game/presentation/GameLook.h"
#include "game/stage/ButtonCanvas.h"
#include "platform/localization/Localization.h"
#include "tests/game/GameTestSupport.h"

namespace gametest {

// Counts the sounds an audio source starts: each play() is a new voice.
class SoundCounter : public engine::Component {
    TUMBRELIX_COMPONENT(SoundCounter)
  public:
    int started = 0;
    void fixedUpdate() override { look(); }
    void update() override { look(); }
    void lateUpdate() override { look(); }

  private:
    void look() {
        auto* s = gameObject().getComponent<engine::audio::AudioSource>();
        if (s && s->voice() != last_) {
            last_ = s->voice();
            ++started;
        }
    }
    engine::audio::VoiceId last_ = 0;
};

}  // namespace gametest

class GameFixture : public ::testing::Test {
  protected:
    // Tests that launch the game themselves (and more than once) say so before SetUp.
    GameFixture(engine::Vec2 screen = {540, 960}, bool launchAtSetUp = true)
        : screen_(screen), launchAtSetUp_(launchAtSetUp) {}

    void SetUp() override {
        engine::assets::setRoot(TUMBRELIX_ASSET_DIR);
        game::registerGameLook();
        platform::Localization::instance().setLanguage("English");
        dir = gametest::scratchDir("game");
        std::filesystem::remove_all(dir);
        stores = std::make_unique<engine::storage::Stores>(dir);
        engine::storage::setCurrentStores(stores.get());
        gametest::freshProcess(screen_);
        if (launchAtSetUp_) {
            launch();
            frames(2);
        }
    }
    void TearDown() override {
        world.reset();
        stores.reset();
        std::filesystem::remove_all(dir);
    }
    // A fresh scene, as after a launch (the class-wide state kept).
    void launch() {
        world.reset();
        world = std::make_unique<engine::World>();
        engine::audio::Engine::of(*world);
        world->loadScene("game");
    }
    void frames(int n, float dt = 1.f / 60) {
        for (int i = 0; i < n; ++i) {
            engine::input::current().beginFrame();
            world->frame(dt);
        }
    }
    void seconds(float s) { frames(int(s * 60 + 0.5f)); }
    engine::GameObject& spawn(const std::string& name, engine::Vec3 at) {
        return world->instantiate(engine::assets::loadTemplate(name), at, engine::Quat(1.f, 0.f, 0.f, 0.f));
    }
    // Root objects with this name: spawned effects live in the scene root.
    int countNamed(const std::string& name) const {
        int n = 0;
        for (auto* o : world->roots()) n += o->name() == name;
        return n;
    }
    engine::GameObject& obj(const std::string& path) {
        engine::GameObject* o = engine::ui::findAnyObject(*world, path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    game::ButtonCanvas& canvas() {
        return *world->findWithTag("ButtonCanvas")->getComponent<game::ButtonCanvas>();
    }
    game::CannonController& cannon() {
        return *world->findWithTag("Player")->getComponent<game::CannonController>();
    }
    // Every level and boss template in the asset folders, by name.
    static std::vector<std::string> templateNames() {
        std::vector<std::string> names;
        for (const char* folder : {"levels", "bosses"})
            for (auto& f : std::filesystem::directory_iterator(std::filesystem::path(TUMBRELIX_ASSET_DIR) /
                                                               "templates" / folder))
                if (f.path().extension() == ".json")
                    names.push_back(std::string(folder) + "/" + f.path().stem().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path dir;
    std::unique_ptr<engine::storage::Stores> stores;
    std::unique_ptr<engine::World> world;

  private:
    engine::Vec2 screen_;
    bool launchAtSetUp_;
};

namespace scenetest {

using namespace engine;
using game::ButtonCanvas;
using game::CannonController;

// The game scene on a phone-sized screen, launched by each test when it is ready.
class GameScene : public GameFixture {
  protected:
    GameScene() : GameFixture({1080.f, 1920.f}, false) {}
};

}  // namespace scenetest
