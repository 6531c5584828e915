// The shipped game scene on a fresh data folder of its own, for the tests that load it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/storage/Stores.h"
#include "engine/ui/Automation.h"
#include "game/cannon/CannonController.h"
#include "game/presentation/GameLook.h"
#include "game/stage/ButtonCanvas.h"
#include "platform/localization/Localization.h"

namespace scenetest {

using namespace engine;
using game::ButtonCanvas;
using game::CannonController;

class GameScene : public ::testing::Test {
  protected:
    void SetUp() override {
        assets::setRoot(TUMBRELIX_ASSET_DIR);
        game::registerGameLook();
        platform::Localization::instance().setLanguage("English");
        // The folder carries the test's name, so tests running side by side in separate processes
        // keep their data apart. It is emptied first in case an earlier run ended before its
        // teardown.
        dir = std::filesystem::temp_directory_path() /
              (std::string("tumbrelix-scene-") +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        stores = std::make_unique<storage::Stores>(dir);
        // Only a plain pointer is handed over; the fixture goes on owning the stores.
        storage::setCurrentStores(stores.get());
        ButtonCanvas::resetStatics();
        CannonController::resetStatics();
        input::current().setScreenSize({1080.f, 1920.f});
    }
    void TearDown() override {
        // The order matters: the world goes while the stores its components may use still exist,
        // and the stores go before their folder is deleted.
        world.reset();
        stores.reset();
        std::filesystem::remove_all(dir);
    }
    void launch() {
        // The old world is destroyed first, as a plain assignment would build the new one while
        // the old still lives. Stores and statics stay, so a second launch() finds what the first
        // one saved.
        world.reset();
        world = std::make_unique<World>();
        world->loadScene("game");
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world->frame(1.f / 60);
    }
    // Throws instead of returning null, so a wrong path fails the test with its name in the
    // message.
    GameObject& obj(const std::string& path) {
        GameObject* o = ui::findAnyObject(*world, path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    ButtonCanvas& canvas() { return *world->findWithTag("ButtonCanvas")->getComponent<ButtonCanvas>(); }
    CannonController& cannon() { return *world->findWithTag("Player")->getComponent<CannonController>(); }

    // Every level and boss template in the asset folders, by name.
    static std::vector<std::string> templateNames() {
        std::vector<std::string> names;
        for (const char* folder : {"levels", "bosses"})
            for (auto& f : std::filesystem::directory_iterator(std::filesystem::path(TUMBRELIX_ASSET_DIR) /
                                                               "templates" / folder))
                if (f.path().extension() == ".json")
                    names.push_back(std::string(folder) + "/" + f.path().stem().string());
        // The order in which a directory is listed is unspecified; sorting makes it the same
        // everywhere.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path dir;
    std::unique_ptr<storage::Stores> stores;
    std::unique_ptr<World> world;
};

}  // namespace scenetest
