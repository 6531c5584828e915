// The engine demo: its own scene, read with the game's assets and look, as a scene other than the
// game's. Tests drive it with scripts, as they drive the game.
#include <iostream>

#include "engine/app/App.h"
#include "engine/audio/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/Module.h"
#include "game/presentation/GameLook.h"
#include "tests/game/demo/LaunchCounter.h"
#include "tests/game/demo/Spinner.h"
#include "tests/game/demo/TapBurst.h"

namespace {

// What the game registers, and the demo's own component types, which its scene names.
void registerDemoTypes() {
    game::registerWithItsModules();
    game::Spinner::staticType();
    game::TapBurst::staticType();
    game::LaunchCounter::staticType();
}

}  // namespace

int main(int argc, char** argv) {
    using namespace engine;
    app::Options options;
    // The game's data folder and log name: the demo's stores go apart from the player's within it.
    options.identity = {"Tumbrelix demo", "tumbrelix", "TUMBRELIX_ASSETS"};
    std::string error = app::parseOptions(argc, argv, {}, options);
    if (!error.empty()) {
        std::cerr << "tumbrelix_demo: " << error << "\n";
        return 2;
    }
    if (options.help) {
        app::printAtOnce(app::usage({}, options.identity));
        return 0;
    }
    log::setStderrLevel(options.verbose ? LogLevel::Debug : LogLevel::Warning);
    const std::filesystem::path assetDir =
        options.assetsDir.empty() ? TUMBRELIX_ASSET_DIR : options.assetsDir;
    assets::setRoot(assetDir);
    game::useGameMedia(assetDir, game::generatedAssetsDir());
    game::registerGameLook();
    registerDemoTypes();

    if (options.scene.empty()) options.scene = TUMBRELIX_DEMO_SCENE;
    app::App application(options);
    application.addWorldSetup([&application](World& w) {
        if (!application.platform().headless()) audio::Engine::of(w, audio::Engine::openBackend(true));
    });
    // Started as a scene other than the game's, so it keeps its stores in a folder of its own.
    if (int rc = application.start("game"); rc != 0) return rc;
    return application.run();
}
