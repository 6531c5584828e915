// The game's two preferences stores, opened together in one data folder, and the process-wide current one.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "engine/storage/PlainStore.h"
#include "engine/storage/ProtectedStore.h"

namespace engine::storage {

class Stores {
  public:
    // Makes the data folder (with its parents) when missing and opens prefs.db and secure.db in it.
    explicit Stores(std::filesystem::path dataDir);
    Stores(const Stores&) = delete;
    Stores& operator=(const Stores&) = delete;
    // Finishes a copy asked for and stops being the current instance if it is.
    ~Stores();

    // Makes both stores survive a power cut and writes their last good copy (at a clean exit: the logs are
    // left for the closing to remove), which a damaged store is put back from at the next start. False
    // when either could not be done.
    bool keepLastGoodCopy();
    // The same on the stores' own thread (after a level is won): the syncs take the time of several
    // frames, and the game goes on meanwhile. Asked again while one runs, it runs once more after it.
    void keepLastGoodCopySoon();
    // Waits until every copy asked for is written.
    void waitForCopies();

    PlainStore& plain() { return plain_; }
    ProtectedStore& secure() { return secure_; }
    const std::filesystem::path& dataDir() const { return dataDir_; }

    // $XDG_DATA_HOME/<folder> when that is set and absolute, else $HOME/.local/share/<folder>.
    static std::filesystem::path defaultDataDir(const std::string& folder);

  private:
    static std::filesystem::path makeFolder(std::filesystem::path dir);
    bool copyBoth(bool moreWritesFollow);
    void copyLoop();

    std::filesystem::path dataDir_;
    PlainStore plain_;
    ProtectedStore secure_;

    std::mutex runMutex_;  // one copy at a time, from whichever thread
    std::mutex copyMutex_;
    std::condition_variable copyWake_;
    bool copyAsked_ = false;
    bool copying_ = false;
    bool stopping_ = false;
    std::thread copier_;  // started on the first copy asked for
};

// The instance game code uses. Throws std::logic_error when none has been set.
Stores& stores();
// Sets (or, with nullptr, clears) the current instance; the caller keeps ownership.
void setCurrentStores(Stores* s);

}  // namespace engine::storage
