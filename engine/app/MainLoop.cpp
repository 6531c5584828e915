#include "engine/app/MainLoop.h"

#include "engine/app/App.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <iostream>
#include <string>

#include "engine/app/Console.h"
#endif

#ifdef __EMSCRIPTEN__

namespace engine::app {

namespace {

App* g_app = nullptr;

void browserFrame(void* arg) {
    auto* app = static_cast<App*>(arg);
    if (app->quitRequested()) {
        emscripten_cancel_main_loop();
        return;
    }
    app->step();
}

}  // namespace

int runUntilQuit(App& app, int exitCode) {
    g_app = &app;
    // 0 frames per second: the browser's own animation frame paces the loop. The call does not
    // return: main's frame and everything in it stay in place for the browser's calls.
    emscripten_set_main_loop_arg(browserFrame, &app, 0, true);
    return exitCode;
}

}  // namespace engine::app

// The page's hook for its own tests: one console command, run between two frames, and the lines it
// printed (dump, locate, prefs), or "error: ..." when it failed. The text lives until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tumbrelix_console(const char* line) {
    static std::string answer;
    answer.clear();
    if (!engine::app::g_app) return "error: the game has not started";
    engine::app::Console& console = engine::app::g_app->console();
    console.setOutput([](const std::string& s) { answer += s + "\n"; });
    std::string error;
    const bool ok = console.execute(line ? line : "", error);
    console.setOutput([](const std::string& s) { std::cout << s << std::endl; });
    if (!ok) answer = "error: " + error;
    return answer.c_str();
}

#else

namespace engine::app {

int runUntilQuit(App& app, int exitCode) {
    while (!app.quitRequested()) app.step();
    return exitCode;
}

}  // namespace engine::app

#endif
