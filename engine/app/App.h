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
namespace engine::render {
class DecodeAhead;
}

namespace engine::app {

class Console;
class RunTape;
struct Recording;

// How a recording is played back beside the session.
struct PlaybackOptions {
    uint32_t fromFrame = 0;  // the frames before it run at once, unseen (what led up to the part watched)
    int speed = 2;           // recorded frames per frame shown
    std::filesystem::path scratch;  // the folder its copy of the stores lives in, emptied before and after
};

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

    // ---- A recording played back beside the session (a kept run watched again)
    // The session's world, stores, tape and random source are set aside as they are, and the
    // recording plays in a world of its own on a copy of its stores: world(), stores() and tape()
    // are the playback's until it ends. Nothing the playback does reaches the session; the session's
    // frames and frame hooks stand still meanwhile. It starts after the frame it is asked in (a
    // button's press comes in the middle of one). False with `error` when it cannot start.
    bool startPlayback(Recording rec, const PlaybackOptions& options, std::string& error);
    // Ends it after the frame it is asked in (skipped); it also ends by itself after its last frame.
    // The session comes back exactly as it was left.
    void stopPlayback() { stopAsked_ = true; }
    // Asked for or running.
    bool playingBack() const { return aside_ != nullptr || pending_ != nullptr; }
    // The frame of the recording the playback is on.
    uint32_t playbackFrame() const;
    // Called as a playback starts (the session set aside, before the recording's scene loads) and
    // as it ends (before the session comes back): layers above keep and reset their class-wide state.
    static void addPlaybackListener(std::function<void(App&, bool starting)> listener);

  private:
    struct Aside;
    void beginPlayback();
    void stepPlayback();
    void endPlayback();

    Options options_;
    std::unique_ptr<World> world_;
    std::unique_ptr<storage::Stores> stores_;
    std::unique_ptr<Platform> platform_;
    std::unique_ptr<Console> console_;
    std::unique_ptr<RunTape> tape_;
    std::unique_ptr<render::DecodeAhead> decodeAhead_;  // the first scene's textures, beside its first frame
    uint64_t seed_ = 0;
    std::vector<std::function<void()>> frameHooks_;
    std::vector<std::function<void(World&)>> worldSetups_;
    bool quit_ = false;
    int exitCode_ = 0;
    long framesRun_ = 0;
    double lastClock_ = 0.0;
    std::unique_ptr<Aside> aside_;    // the session, while a playback runs
    std::unique_ptr<Aside> pending_;  // a playback asked for, with its recording
    bool stopAsked_ = false;
};

}  // namespace engine::app
