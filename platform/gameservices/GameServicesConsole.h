// The game services' command-line option (--services URL) and console command (services).
#pragma once

namespace engine::app {
class App;
class Console;
}  // namespace engine::app

namespace platform {

void registerGameServicesConsole();
void installGameServicesConsole(engine::app::Console& console, engine::app::App& app);

}  // namespace platform
