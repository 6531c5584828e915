#include "engine/app/StartWork.h"

#include <system_error>

#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "engine/core/JsonFile.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"
#include "engine/core/StartClock.h"
#include "engine/core/Threads.h"
#include "engine/storage/Stores.h"

namespace engine::app {

namespace {
#ifdef __linux__
// A thread put at idle priority gets its normal priority back only in a process that may raise its
// own priority (root, or a nice limit that allows it). Elsewhere, as for most players, it would stay
// idle, and the main thread waiting for it would wait behind every busy process on the machine.
bool mayLeaveIdlePriority() {
    if (geteuid() == 0) return true;
    rlimit limit{};
    if (getrlimit(RLIMIT_NICE, &limit) != 0) return false;
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, 0);
    if (errno != 0) return false;
    return limit.rlim_cur == RLIM_INFINITY || rlim_t(20 - nice) <= limit.rlim_cur;
}
#endif
}  // namespace

StartWork::StartWork(std::filesystem::path storeDir, bool emptyFirst, std::filesystem::path sceneFile,
                     bool beside)
    : storeDir_(std::move(storeDir)),
      emptyFirst_(emptyFirst),
      beside_(beside),
      sceneFile_(std::move(sceneFile)) {
    if constexpr (kHasThreads) {
        if (!beside_) return;
        worker_ = std::thread([this] { run(); });
#ifdef __linux__
        // Only the time the window's making leaves over: on a machine of few cores it must not hold
        // up the window (and the display server it waits on). Set from here, so that the wait in
        // finishWork() always comes after it.
        sched_param idle{};
        idled_ =
            mayLeaveIdlePriority() && pthread_setschedparam(worker_.native_handle(), SCHED_IDLE, &idle) == 0;
#endif
    }
}

void StartWork::run() {
    ran_ = true;
    if (emptyFirst_) {
        std::error_code ec;
        std::filesystem::remove_all(storeDir_, ec);
    }
    done_.stores = std::make_unique<storage::Stores>(storeDir_);
    if (!beside_) return;
    std::error_code ec;
    if (std::filesystem::is_regular_file(sceneFile_, ec)) {
        try {
            done_.scene =
                std::make_shared<const nlohmann::json>(readJsonFile(sceneFile_, sceneFile_.string()));
        } catch (const LoadError&) {
            // Read again by its load, which names the file as the designer knows it.
        }
    }
    done_.templates = assets::readTemplateFiles();
    log::debug("start-up: stores open and data files read at {:.1f} ms", msSinceProcessStart());
}

void StartWork::finishWork() {
    if (!worker_.joinable()) return;
#ifdef __linux__
    // Waited for now: at idle priority a busy machine would leave it waiting behind every other
    // process.
    sched_param normal{};
    const int failed = idled_ ? pthread_setschedparam(worker_.native_handle(), SCHED_OTHER, &normal) : 0;
    // A thread that has already done its work has no priority left to give back (ESRCH).
    if (failed != 0 && failed != ESRCH)
        log::warn("start-up: the reading thread keeps its idle priority; the start may wait for it");
#endif
    worker_.join();
}

StartWork::~StartWork() {
    finishWork();
}

StartWork::Done StartWork::take() {
    finishWork();
    if (!ran_) run();
    return std::move(done_);
}

void StartWork::prime(Done& done, const std::filesystem::path& sceneFile) {
    for (auto& [name, tree] : done.templates) assets::primeTemplate(name, std::move(tree));
    done.templates.clear();
    assets::primeSceneFile(sceneFile, std::move(done.scene));
}

}  // namespace engine::app
