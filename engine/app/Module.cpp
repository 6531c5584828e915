// Registering the app module's window backend.
#include "engine/app/Module.h"

#include "engine/app/SdlPlatform.h"

namespace engine::app {

void registerModule() {
    registerSdlWindow();
}

}  // namespace engine::app
