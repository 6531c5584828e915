/*
 * Registers a setup step that gives the share layer a pointer to the app's platform object.
 */
#include "platform/share/ShareConsole.h"

#include "engine/app/App.h"
#include "engine/app/Console.h"
#include "platform/share/ShareSheet.h"

namespace platform {

void registerShareConsole() {
    engine::app::Console::addSetup("share", [](engine::app::Console&, engine::app::App& app) {
        ShareSheet::attachDevice(&app.platform());
    });
}

}  // namespace platform
