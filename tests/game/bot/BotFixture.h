// The bot over a small stand-in scene (tests/game/bot/data): one app, headless, on a data folder
// of its own; for the bot's tests and the validator's.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/app/App.h"
#include "engine/app/Options.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Automation.h"
#include "engine/ui/Canvas.h"
#include "game/cannon/CannonController.h"
#include "game/stage/ButtonCanvas.h"
#include "platform/localization/Localization.h"
#include "tests/game/GameTestSupport.h"

namespace bottest {

using namespace engine;
using game::ButtonCanvas;
using game::CannonController;

std::filesystem::path fixtureAssets() {
    return std::filesystem::path(BOT_TEST_DATA);
}

class Bot : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        assets::setRoot(TUMBRELIX_ASSET_DIR);
        platform::Localization::instance();  // the game's terms, before the root moves to the fixture
    }
    void SetUp() override {
        assets::setRoot(fixtureAssets());
        // What was loaded under another root must not be served again under this one.
        assets::clearCache();
        dir = gametest::scratchDir("bot");
        std::filesystem::remove_all(dir);
        ButtonCanvas::resetStatics();
        CannonController::resetStatics();
    }
    void TearDown() override {
        // The app goes first, while the statics and the data folder it works with are still there.
        app.reset();
        ButtonCanvas::resetStatics();
        CannonController::resetStatics();
        std::filesystem::remove_all(dir);
    }
    app::Options options(uint64_t seed = 7) const {
        app::Options o;
        o.headless = true;
        o.dataDir = dir;
        o.seed = seed;
        o.scene = "bot";
        return o;
    }
    void launch(uint64_t seed = 7) {
        app = std::make_unique<app::App>(options(seed));
        ASSERT_EQ(app->start("bot"), 0);
        app->runSeconds(0.5);
    }
    World& world() { return app->world(); }
    ButtonCanvas& stage() { return *world().findWithTag("ButtonCanvas")->getComponent<ButtonCanvas>(); }
    Vec2 screen() { return app->platform().screenSize(); }
    // The stage on one template, in play, with the blocks at rest.
    void playOn(const std::string& name) {
        // The list is replaced whole, so the named template is the only one on offer.
        stage().levelPrefabs = {assets::loadTemplate(name)};
        stage().Play();
        app->runSeconds(1.0);
    }
    void tap(Vec2 p) {
        app->input().pointerMove(p);
        app->input().pointerPress(p);
        // Press and release fall in separate frames, as they would from a finger.
        app->step();
        app->input().pointerRelease(p);
        app->step();
    }
    Vec2 centreOf(const std::string& path) {
        GameObject* o = ui::findAnyObject(world(), path);
        EXPECT_NE(o, nullptr) << path;
        return o->getComponent<ui::RectTransform>()->screenRect().center();
    }

    std::filesystem::path dir;
    std::unique_ptr<app::App> app;
};

}  // namespace bottest
