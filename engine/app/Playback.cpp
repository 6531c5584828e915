// The app's playback of a recording beside the session: the session's world, stores and tape are
// parked whole (nothing of them is stepped, written or drawn) while the recording plays in a
// world of its own, and they come back as they were left.
#include <fmt/format.h>

#include "engine/app/App.h"
#include "engine/app/Recording.h"
#include "engine/app/RunTape.h"
#include "engine/app/SessionAside.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/storage/Stores.h"

namespace engine::app {

namespace {
std::vector<std::function<void(App&, bool)>>& playbackListeners() {
    static std::vector<std::function<void(App&, bool)>> all;
    return all;
}

void emptyFolder(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    if (ec) log::warn("cannot empty the playback's folder {}: {}", dir.string(), ec.message());
}
}  // namespace

void App::addPlaybackListener(std::function<void(App&, bool starting)> listener) {
    playbackListeners().push_back(std::move(listener));
}

uint32_t App::playbackFrame() const {
    return aside_ ? tape_->frame() : 0;
}

bool App::startPlayback(Recording rec, const PlaybackOptions& options, std::string& error) {
    if (playingBack()) {
        error = "a playback is already running";
        return false;
    }
    if (tape_->replaying()) {
        error = "a replay plays nothing beside itself";
        return false;
    }
    if (rec.version != options_.identity.version) {
        error = fmt::format("the recording was made by version {} of the game; this is version {}",
                            rec.version, options_.identity.version);
        return false;
    }
    if (options.scratch.empty() || rec.frames == 0) {
        error =
            options.scratch.empty() ? "a playback needs a folder for its stores" : "the recording is empty";
        return false;
    }
    pending_ = std::make_unique<Aside>();
    pending_->options = options;
    pending_->options.speed = std::max(1, options.speed);
    pending_->recording = std::move(rec);
    stopAsked_ = false;
    return true;
}

void App::beginPlayback() {
    std::unique_ptr<Aside> aside = std::move(pending_);
    Recording rec = std::move(aside->recording);
    emptyFolder(aside->options.scratch);
    auto stores = std::make_unique<storage::Stores>(aside->options.scratch);
    RunTape::restoreStores(rec, *stores);

    aside->world = std::move(world_);
    aside->stores = std::move(stores_);
    aside->tape = std::move(tape_);
    aside->random = random::state();
    aside->input = input();
    stores_ = std::move(stores);
    storage::setCurrentStores(stores_.get());
    aside_ = std::move(aside);

    // As the recorded run began (see start): the seed, the input, a fresh world, the tape, the scene.
    // The playback is silent: the world setups (the audio) stay the session's.
    random::seed(rec.seed);
    input().reset();
    input().setScreenSize(platform_->screenSize());
    world_ = std::make_unique<World>();
    tape_ = std::make_unique<RunTape>(*this, true);
    for (auto& source : aside_->tape->digestSources()) tape_->addDigestSource(source);
    for (auto& l : playbackListeners()) l(*this, true);
    const std::string scene = rec.scene.empty() ? aside_->world->activeScene() : rec.scene;
    tape_->startReplay(std::move(rec));
    try {
        world_->loadScene(scene);
    } catch (const LoadError& e) {
        log::error("the playback cannot start: {}", e.what());
        endPlayback();
        return;
    }
    log::info("playing a recording back from frame {} at {}x speed", aside_->options.fromFrame,
              aside_->options.speed);
}

void App::endPlayback() {
    if (!aside_) return;
    const bool ended = tape_->replayFinished() && !tape_->parted();
    if (ended)
        tape_->finishReplay();
    else
        tape_->stopReplay();
    log::info("the playback {} at frame {}", ended ? "ended" : "stopped", tape_->frame());
    // Its objects go while its stores are still there for their last hooks; the layers above take
    // back their state before the session's stores and world come back.
    tape_.reset();
    world_.reset();
    for (auto& l : playbackListeners()) l(*this, false);
    stores_.reset();
    emptyFolder(aside_->options.scratch);
    world_ = std::move(aside_->world);
    stores_ = std::move(aside_->stores);
    tape_ = std::move(aside_->tape);
    storage::setCurrentStores(stores_.get());
    random::restoreState(aside_->random);
    input() = aside_->input;
    aside_.reset();
    stopAsked_ = false;
    tape_->reattach();
    lastClock_ = platform_->clockSeconds();
}

// The session's frame count stands still: its recording goes on from where it was left.
void App::stepPlayback() {
    if (!platform_->pumpEvents(input(), *world_)) quit_ = true;
    auto recordedFrame = [this] {
        tape_->beforeFrame();
        input().beginFrame();
        try {
            world_->frame(tape_->frameTime(frameTime()));
        } catch (const LoadError& e) {
            log::error("{}", e.what());
            tape_->part(e.what());
        }
        tape_->afterFrame();
    };
    while (!stopAsked_ && !tape_->replayFinished() && tape_->frame() < aside_->options.fromFrame)
        recordedFrame();
    for (int i = 0; i < aside_->options.speed && !stopAsked_ && !tape_->replayFinished(); ++i)
        recordedFrame();
    platform_->render(*world_);
    if (stopAsked_ || tape_->replayFinished()) endPlayback();
}

}  // namespace engine::app
