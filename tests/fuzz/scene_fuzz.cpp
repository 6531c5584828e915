// A scene file of arbitrary bytes: the loader must reject it with a LoadError or build it, never
// crash, hang or leak. Templates it names come from the game's own assets.
#include <cstdint>
#include <exception>

#include "FuzzSupport.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        engine::log::setStderrLevel(engine::LogLevel::Error);
        engine::assets::setRoot(TUMBRELIX_ASSET_DIR);
        return true;
    }();
    (void)ready;
    const auto file = fuzz::scratch() / "scene.json";
    fuzz::writeFile(file, data, size);
    try {
        engine::scene::validate(file);
    } catch (const engine::LoadError&) {
    }
    return 0;
}
