#include "engine/storage/Stores.h"

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/core/Threads.h"
#include "engine/storage/Database.h"

namespace engine::storage {
namespace fs = std::filesystem;

namespace {
std::atomic<Stores*> current_{nullptr};
}  // namespace

fs::path Stores::makeFolder(fs::path dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    // The stores log their own error when they then cannot open their files.
    if (ec) log::error("storage: cannot make the data folder {}: {}", dir.string(), ec.message());
    return dir;
}

Stores::Stores(fs::path dataDir)
    : dataDir_(makeFolder(std::move(dataDir))), plain_(dataDir_), secure_(dataDir_) {}

bool Stores::keepLastGoodCopy() {
    return copyBoth(false);
}

bool Stores::copyBoth(bool moreWritesFollow) {
    std::lock_guard run(runMutex_);
    // Both copies (and a file made in this run) are in the one folder: one sync of it keeps them all.
    const bool changed = plain_.changedSinceCopy() || secure_.changedSinceCopy();
    const bool plain = plain_.keepLastGoodCopy(moreWritesFollow, false);
    const bool secure = secure_.keepLastGoodCopy(moreWritesFollow, false);
    if (changed) detail::syncFolder(dataDir_);
    return plain && secure;
}

void Stores::keepLastGoodCopySoon() {
    // A browser build without threads cannot start one: its copies are made on the caller's thread.
    if constexpr (!kHasThreads) {
        copyBoth(true);
        return;
    }
    std::lock_guard lock(copyMutex_);
    copyAsked_ = true;
    if (!copier_.joinable()) copier_ = std::thread([this] { copyLoop(); });
    copyWake_.notify_all();
}

void Stores::waitForCopies() {
    std::unique_lock lock(copyMutex_);
    copyWake_.wait(lock, [this] { return !copyAsked_ && !copying_; });
}

void Stores::copyLoop() {
    std::unique_lock lock(copyMutex_);
    for (;;) {
        copyWake_.wait(lock, [this] { return copyAsked_ || stopping_; });
        if (!copyAsked_) return;
        copyAsked_ = false;
        copying_ = true;
        lock.unlock();
        copyBoth(true);
        lock.lock();
        copying_ = false;
        copyWake_.notify_all();
    }
}

Stores::~Stores() {
    {
        std::lock_guard lock(copyMutex_);
        stopping_ = true;
        copyWake_.notify_all();
    }
    // A copy asked for is still made: the loop only stops once nothing is asked.
    if (copier_.joinable()) copier_.join();
    Stores* self = this;
    current_.compare_exchange_strong(self, nullptr);
}

fs::path Stores::defaultDataDir(const std::string& folder) {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
        return fs::path(xdg) / folder;
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    }
    if (!home || !*home) {
        log::warn("storage: neither $XDG_DATA_HOME nor $HOME is set; keeping data in the current folder");
        std::error_code ec;
        fs::path cwd = fs::current_path(ec);
        return (ec ? fs::path(".") : cwd) / ("." + folder);
    }
    return fs::path(home) / ".local" / "share" / folder;
}

Stores& stores() {
    Stores* s = current_.load();
    if (!s)
        throw std::logic_error("engine::storage::stores(): no current Stores; call setCurrentStores first");
    return *s;
}

void setCurrentStores(Stores* s) {
    current_.store(s);
}

}  // namespace engine::storage
