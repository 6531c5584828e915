#include "tools/validator/ScratchApp.h"

#include <unistd.h>

#include <atomic>
#include <vector>

#include <fmt/format.h>

#include "engine/audio/Engine.h"
#include "engine/core/World.h"
#include "engine/storage/Stores.h"
#include "game/cannon/CannonController.h"
#include "game/presentation/BGMusic.h"
#include "game/services/AdsManager.h"
#include "game/services/DailyReward.h"
#include "game/services/LeaderboardManager.h"
#include "game/services/SocialManager.h"
#include "game/shared/StageState.h"
#include "tools/validator/BlankStores.h"

namespace tools {

using engine::World;
using game::CannonController;
using game::StageState;

namespace {

// The stores sync every write to the disk, which costs a run most of its time; a scratch folder
// dropped a moment later needs no such care, so it goes in memory where the system offers that.
std::filesystem::path scratchRoot() {
    std::error_code ec;
    std::filesystem::path shm = "/dev/shm";
    if (std::filesystem::is_directory(shm, ec) && ::access(shm.c_str(), W_OK) == 0) return shm;
    return std::filesystem::temp_directory_path();
}

// Class-wide state, single instances included: a run must not find the last run's objects there. A
// handle kept from the last world can name an object of this one (slots are numbered afresh), and a
// leaderboard manager that takes itself for a copy leaves the game services unstarted.
void resetClassState() {
    StageState::resetStatics();
    CannonController::resetStatics();
    game::LeaderboardManager::resetStatics();
    game::SocialManager::resetStatics();
    game::AdsManager::resetStatics();
    game::DailyReward::resetStatics();
    game::BGMusic::instance = {};
}

}  // namespace

std::filesystem::path ScratchApp::root() {
    static const std::filesystem::path r = scratchRoot();
    return r;
}

ScratchApp::ScratchApp(const engine::app::Options& base, uint64_t seed) {
    static std::atomic<int> counter{0};
    dir_ = root() / fmt::format("tumbrelix-validate-{}-{}", long(::getpid()), counter.fetch_add(1));
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    resetClassState();
    engine::app::Options o = base;
    o.headless = true;
    o.dataDir = dir_;
    o.seed = seed;
    o.script.clear();
    o.screenshot.clear();
    o.record.clear();  // each run keeps its own recording (TemplateRun)
    o.replay.clear();
    o.frames = -1;
    const std::string scene = base.scene.empty() ? "game" : base.scene;
    BlankStores::copyInto(engine::app::App::storeFolder(dir_, scene, "game"));
    app_ = std::make_unique<engine::app::App>(o);
    app_->addWorldSetup(
        [](World& w) { engine::audio::Engine::of(w, engine::audio::Engine::openBackend(false)); });
    started_ = app_->start(scene) == 0;
}

ScratchApp::~ScratchApp() {
    if (leaveToExit_) {
        // A level won asks the stores for a last good copy on their own thread; the folder goes
        // below, so that copy is finished first rather than left to fail on a missing file.
        if (started_) app_->stores().waitForCopies();
        // Kept reachable and never destroyed: the exit drops it, and a leak check finds nothing lost.
        using Kept = std::vector<std::unique_ptr<engine::app::App>>;
        static Kept* const leftForExit = std::make_unique<Kept>().release();
        leftForExit->push_back(std::move(app_));
    } else {
        app_.reset();
        resetClassState();
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

}  // namespace tools
