// The shipped game scene (assets/scenes/game.json) with its real templates, run headless with the
// null audio output: what a player would see and hear, counted.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/audio/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/RigidBody.h"
#include "engine/storage/Stores.h"
#include "game/cannon/CannonController.h"
#include "game/presentation/GameLook.h"
#include "game/stage/ButtonCanvas.h"
#include "platform/localization/Localization.h"

namespace gametest {

// Counts the sounds an audio source starts: each play() is a new voice.
class SoundCounter : public engine::Component {
    TUMBRELIX_COMPONENT(SoundCounter)
  public:
    int started = 0;
    // Looking in all three hooks lets two sounds started at different stages of one frame count as
    // two; a voice that has not changed since the last look adds nothing. Two sounds started
    // between the same two looks count as one.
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
    // Starting at 0 means a source still reporting voice 0 is not counted.
    engine::audio::VoiceId last_ = 0;
};

}  // namespace gametest

class GameFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        using namespace engine;
        engine::assets::setRoot(TUMBRELIX_ASSET_DIR);
        game::registerGameLook();
        platform::Localization::instance().setLanguage("English");
        // Named after the test, so tests with different names never share saved data; whatever an
        // earlier run left there is removed before the stores open.
        dir = std::filesystem::temp_directory_path() /
              (std::string("tumbrelix-game-") +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        stores = std::make_unique<storage::Stores>(dir);
        storage::setCurrentStores(stores.get());
        // Statics outlive a test within the process, so score and cannon state are cleared before
        // the scene loads.
        game::ButtonCanvas::resetStatics();
        game::CannonController::resetStatics();
        input::current().reset();
        input::current().setScreenSize({540, 960});
        world = std::make_unique<World>();
        world->addSystem<audio::Engine>(*world);
        world->loadScene("game");
        frames(2);
    }
    void TearDown() override {
        // The world goes first, while the stores its objects can reach are still alive; the folder
        // goes last, once the stores are closed.
        world.reset();
        stores.reset();
        std::filesystem::remove_all(dir);
    }
    // A larger dt makes one long frame, not more frames: frames(1, 0.1f) is a single slow frame.
    void frames(int n, float dt = 1.f / 60) {
        for (int i = 0; i < n; ++i) {
            engine::input::current().beginFrame();
            world->frame(dt);
        }
    }
    // Adding a half rounds to the nearest whole frame: 0.25 s gives 15.5, cut to 15.
    void seconds(float s) { frames(int(s * 60 + 0.5f)); }
    engine::GameObject& spawn(const std::string& name, engine::Vec3 at) {
        // The quaternion takes w first, so this is no rotation.
        return world->instantiate(engine::assets::loadTemplate(name), at, engine::Quat(1.f, 0.f, 0.f, 0.f));
    }
    // Root objects with this name: spawned effects live in the scene root.
    int countNamed(const std::string& name) const {
        int n = 0;
        for (auto* o : world->roots()) n += o->name() == name;
        return n;
    }
    game::CannonController& cannon() {
        // The scene must hold an object tagged Player with a cannon controller; neither lookup is
        // checked.
        return *world->findWithTag("Player")->getComponent<game::CannonController>();
    }

    std::filesystem::path dir;
    std::unique_ptr<engine::storage::Stores> stores;
    std::unique_ptr<engine::World> world;
};
