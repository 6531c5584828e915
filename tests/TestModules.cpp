// Registers, before any test runs, every module the test program links, as the game's main does:
// scene and template files in tests name their types before any code has touched them. The build
// says which modules are linked (TUMBRELIX_LINKS_<MODULE>, see tumbrelix_register_modules).
#ifdef TUMBRELIX_LINKS_PHYSICS
#include "engine/physics/Module.h"
#endif
#ifdef TUMBRELIX_LINKS_AUDIO
#include "engine/audio/Module.h"
#endif
#ifdef TUMBRELIX_LINKS_RENDER
#include "engine/render/Module.h"
#endif
#ifdef TUMBRELIX_LINKS_UI
#include "engine/ui/Module.h"
#endif
#ifdef TUMBRELIX_LINKS_APP
#include "engine/app/Module.h"
#endif
#ifdef TUMBRELIX_LINKS_PLATFORM
#include "platform/Module.h"
#endif
#ifdef TUMBRELIX_LINKS_GAME
#include "game/Module.h"
#endif

namespace {

[[maybe_unused]] const bool g_modulesRegistered = [] {
#ifdef TUMBRELIX_LINKS_PHYSICS
    engine::physics::registerModule();
#endif
#ifdef TUMBRELIX_LINKS_AUDIO
    engine::audio::registerModule();
#endif
#ifdef TUMBRELIX_LINKS_RENDER
    engine::render::registerModule();
#endif
#ifdef TUMBRELIX_LINKS_UI
    engine::ui::registerModule();
#endif
#ifdef TUMBRELIX_LINKS_APP
    engine::app::registerModule();
#endif
#ifdef TUMBRELIX_LINKS_PLATFORM
    platform::registerModule();
#endif
#ifdef TUMBRELIX_LINKS_GAME
    game::registerModule();
#endif
    return true;
}();

}  // namespace
