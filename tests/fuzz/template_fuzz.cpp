// A template file of arbitrary bytes, loaded by name and copied into a world: rejected with a
// LoadError or built, never a crash.
#include <cstdint>

#include "FuzzSupport.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        engine::log::setStderrLevel(engine::LogLevel::Error);
        engine::assets::setRoot(fuzz::scratch());
        return true;
    }();
    (void)ready;
    fuzz::writeFile(fuzz::scratch() / "templates" / "fuzzed.json", data, size);
    engine::assets::clearCache();
    try {
        engine::World world;
        engine::Template t = engine::assets::loadTemplate("fuzzed");
        engine::scene::instantiate(world, t, nullptr, nullptr, nullptr);
        world.frame(1.f / 60);
    } catch (const engine::LoadError&) {
    }
    return 0;
}
