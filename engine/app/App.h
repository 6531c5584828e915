// The application: options, data folder, log, stores, platform, the world and the frame loop, and
// the automation console that drives a run from a script.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/Options.h"
#include "engine/app/Platform.h"
#include "engine/core/World.h"

namespace engine::storage {
class Stores;
}
namespace engine::input {
class Input;
}

namespace engine::app {

class Console;
class RunTape;

class App {
  public:
    explicit App(Options options);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Opens the log, the stores and the platform, then loads the first scene (`--scene`, or
    // `defaultScene`). Returns 0, or an exit code after logging why it cannot start.
    int start(const std::string& defaultScene);
    // Where the stores of `scene` live: the data folder itself for the game's own scene, a folder
    // under <data>/scenes/ for any other, so demos and test scenes leave the player's stores alone.
    static std::filesystem::path storeFolder(const std::filesystem::path& dataDir, const std::string& scene,
                                             const std::string& defaultScene);
    // Runs to the end: the script when there is one, else until --frames or quit. Returns the exit code.
    int run();
    // One frame: input, the world's frame, rendering.
    void step();
    void runFrames(long n);
    // Runs frames until `seconds` of frame time have passed.
    void runSeconds(double seconds);

    void requestQuit(int code = 0) {
        quit_ = true;
        exitCode_ = code;
    }
    bool quitRequested() const { return quit_; }

    const Options& options() const { return options_; }
    World& world() { return *world_; }
    input::Input& input();
    storage::Stores& stores() { return *stores_; }
    Platform& platform() { return *platform_; }
    Console& console() { return *console_; }
    // The run being recorded or replayed (off unless --record, --replay or the console's record).
    RunTape& tape() { return *tape_; }
    float frameTime() const { return 1.f / float(options_.fps); }
    long framesRun() const { return framesRun_; }
    // What the random source was seeded with.
    uint64_t seed() const { return seed_; }

    // Called with the new world before the first scene loads (systems such as audio go in here).
    void addWorldSetup(std::function<void(World&)> setup) { worldSetups_.push_back(std::move(setup)); }
    // Called once per frame after the world's frame and before rendering (bots, benchmarks).
    void addFrameHook(std::function<void()> hook) { frameHooks_.push_back(std::move(hook)); }

  private:
    Options options_;
    std::unique_ptr<World> world_;
    std::unique_ptr<storage::Stores> stores_;
    std::unique_ptr<Platform> platform_;
    std::unique_ptr<Console> console_;
    std::unique_ptr<RunTape> tape_;
    uint64_t seed_ = 0;
    std::vector<std::function<void()>> frameHooks_;
    std::vector<std::function<void(World&)>> worldSetups_;
    bool quit_ = false;
    int exitCode_ = 0;
    long framesRun_ = 0;
    double lastClock_ = 0.0;
};

}  // namespace engine::app
