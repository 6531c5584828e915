#include "engine/app/App.h"

#include <chrono>
#include <fstream>
#include <optional>

#include <fmt/format.h>
#include <iostream>

#include "engine/app/Console.h"
#include "engine/app/MainLoop.h"
#include "engine/app/RunTape.h"
#include "engine/app/SessionAside.h"
#include "engine/app/StartWork.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/StartClock.h"
#include "engine/input/Input.h"
#include "engine/render/Texture.h"
#include "engine/storage/Stores.h"

namespace engine::app {

App::App(Options options) : options_(std::move(options)) {}

App::~App() {
    decodeAhead_.reset();
    if (aside_) endPlayback();
    pending_.reset();
    if (tape_ && tape_->recording()) {
        std::string error;
        if (!tape_->stopRecording(error)) log::error("{}", error);
    }
    if (tape_ && tape_->active()) tape_->finishReplay();
    tape_.reset();
    // Objects go before the stores and the platform they may still talk to in their last hooks.
    world_.reset();
    platform_.reset();
    if (stores_) {
        stores_->keepLastGoodCopy();
        storage::setCurrentStores(nullptr);
    }
    stores_.reset();
    log::closeFile();
}

input::Input& App::input() {
    return input::current();
}

namespace {
bool sameScene(const std::string& a, const std::string& b) {
    std::error_code ec;
    auto pa = std::filesystem::weakly_canonical(assets::scenePath(a), ec);
    auto pb = std::filesystem::weakly_canonical(assets::scenePath(b), ec);
    return pa == pb;
}
}  // namespace

// The player's progress belongs to the game's own scene. Any other scene (a demo, a test bench)
// keeps what it stores in a folder of its own, so trying it out never touches the player's stores.
std::filesystem::path App::storeFolder(const std::filesystem::path& dataDir, const std::string& scene,
                                       const std::string& defaultScene) {
    if (sameScene(scene, defaultScene)) return dataDir;
    std::string name = std::filesystem::path(scene).stem().string();
    if (name.empty() || name == "." || name == "..") name = "scene";
    return dataDir / "scenes" / name;
}

int App::start(const std::string& defaultScene) {
    std::filesystem::path dir = options_.dataDir.empty()
                                    ? storage::Stores::defaultDataDir(options_.identity.folder)
                                    : options_.dataDir;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        log::error("cannot make the data folder {}: {}", dir.string(), ec.message());
        return 1;
    }
    log::openFile(dir, options_.identity.folder);
    std::optional<Recording> replay;
    if (!options_.replay.empty()) {
        std::string error;
        replay = readRecording(options_.replay, error);
        if (replay && replay->version != options_.identity.version)
            error = fmt::format("the recording {} was made by version {} of the game; this is version {}",
                                options_.replay.string(), replay->version, options_.identity.version);
        if (!error.empty()) {
            log::error("{}", error);
            return 2;
        }
        // The run as it was: its seed, its frame rate, its window, its scene and its options.
        options_.seed = replay->seed;
        options_.fps = replay->fps;
        options_.width = replay->width;
        options_.height = replay->height;
        if (!replay->scene.empty()) options_.scene = replay->scene;
        for (auto& [name, value] : replay->options) options_.extra[name] = value;
    }
    const std::string scene = options_.scene.empty() ? defaultScene : options_.scene;

    seed_ = options_.seed ? *options_.seed
                          : uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    const uint64_t seed = seed_;
    random::seed(seed);

    // The stores and the data files are opened and read beside the window, which takes the longest.
    // A replay plays on a copy of the recorded stores, never on the player's.
    const std::filesystem::path storeDir = replay ? dir / "replay" : storeFolder(dir, scene, defaultScene);
    const std::filesystem::path sceneFile = assets::scenePath(scene);
    StartWork beside(storeDir, replay.has_value(), sceneFile, !options_.headless);

    if (!options_.headless) {
        if (auto factory = windowPlatform()) {
            std::string error;
            Options resolved = options_;  // the window keeps its compiled shaders in the data folder
            resolved.dataDir = dir;
            platform_ = factory(resolved, error);
            if (!platform_) log::warn("no window ({}); running headless", error);
        } else {
            log::warn("this build has no window backend; running headless");
        }
    }
    if (!platform_) platform_ = makeHeadlessPlatform(Vec2(float(options_.width), float(options_.height)));
    StartWork::Done read = beside.take();
    stores_ = std::move(read.stores);
    if (replay) RunTape::restoreStores(*replay, *stores_);
    storage::setCurrentStores(stores_.get());
    log::debug("start-up: stores open at {:.1f} ms", msSinceProcessStart());
    input().reset();
    input().setScreenSize(platform_->screenSize());

    world_ = std::make_unique<World>();
    for (auto& setup : worldSetups_) setup(*world_);
    tape_ = std::make_unique<RunTape>(*this);
    tape_->noteStart(*stores_);
    if (replay) {
        tape_->startReplay(std::move(*replay));
    } else if (!options_.record.empty()) {
        std::string error;
        if (!tape_->startRecording(options_.record, seed, error)) {
            log::error("{}", error);
            return 2;
        }
    }
    console_ = std::make_unique<Console>(*this);
    StartWork::prime(read, sceneFile);
    try {
        world_->loadScene(scene);
    } catch (const LoadError& e) {
        log::error("{}", e.what());
        return 2;
    }
    log::info("started scene '{}' (seed {})", scene, seed);
    log::debug("start-up: scene built at {:.1f} ms", msSinceProcessStart());
    // The scene's pictures are decoded beside its first frame, which has the rest to do meanwhile
    // (a headless run draws nothing, so it reads none).
    if (!platform_->headless()) {
        auto textures = render::registeredTextures();
        log::debug("start-up: {} textures decoded ahead", textures.size());
        decodeAhead_ = std::make_unique<render::DecodeAhead>(std::move(textures));
    }
    lastClock_ = platform_->clockSeconds();
    return 0;
}

void App::step() {
    if (aside_) {
        stepPlayback();
        return;
    }
    if (!platform_->pumpEvents(input(), *world_)) quit_ = true;
    tape_->beforeFrame();
    input().beginFrame();
    float dt = frameTime();
    if (!platform_->headless()) {
        // A window runs on the wall clock, with long stalls cut short.
        double now = platform_->clockSeconds();
        dt = float(std::min(now - lastClock_, 0.1));
        lastClock_ = now;
    }
    dt = tape_->frameTime(dt);
    try {
        world_->frame(dt);
    } catch (const LoadError& e) {
        // A scene change asked for a bad file: stop rather than run half-built.
        log::error("{}", e.what());
        requestQuit(2);
    }
    for (auto& h : frameHooks_) h();
    tape_->afterFrame();
    platform_->render(*world_);
    if (framesRun_ == 0) log::info("first frame shown {:.1f} ms after start", msSinceProcessStart());
    ++framesRun_;
    if (tape_->replaying() && tape_->replayFinished()) quit_ = true;
    if (pending_) beginPlayback();
}

void App::runFrames(long n) {
    for (long i = 0; i < n && !quit_; ++i) step();
}

// Counts the frame time the world was given, not frames: in a window frames come as fast as the
// machine draws them, and the game's timers run on that same time.
void App::runSeconds(double seconds) {
    const double halfFrame = 0.5 / options_.fps;
    double elapsed = 0.0;
    while (!quit_ && elapsed < seconds - halfFrame) {
        step();
        elapsed += world_->time().unscaledDeltaTime;
    }
}

int App::run() {
    int code = 0;
    if (tape_->replaying()) {
        while (!quit_) step();
        quit_ = false;
        code = tape_->finishReplay() ? 0 : 3;
    } else if (!options_.script.empty()) {
        if (options_.script == "-") {
            code = console_->run(std::cin, "stdin");
        } else {
            std::ifstream in(options_.script);
            if (!in) {
                log::error("cannot open the script {}", options_.script);
                return 2;
            }
            code = console_->run(in, options_.script);
        }
        if (code != 0) return code;
        if (options_.frames >= 0) runFrames(options_.frames - framesRun_);
    } else if (options_.frames >= 0) {
        runFrames(options_.frames);
    } else {
        code = runUntilQuit(*this, code);
    }
    if (!options_.screenshot.empty()) {
        std::string error;
        std::filesystem::path file = options_.screenshot;
        if (!platform_->screenshot(file, error)) {
            log::error("screenshot {}: {}", file.string(), error);
            return 1;
        }
        log::info("screenshot saved to {}", file.string());
    }
    if (code == 0 && tape_->recording()) {
        std::string error;
        if (!tape_->stopRecording(error)) {
            log::error("{}", error);
            return 1;
        }
    }
    return quit_ ? exitCode_ : code;
}

}  // namespace engine::app
