// The game's two preferences stores, opened together in one data folder, and the process-wide current one.
#pragma once

#include <filesystem>

#include "engine/storage/PlainStore.h"
#include "engine/storage/ProtectedStore.h"

namespace engine::storage {

class Stores {
  public:
    // Makes the data folder (with its parents) when missing and opens prefs.db and secure.db in it.
    explicit Stores(std::filesystem::path dataDir);
    Stores(const Stores&) = delete;
    Stores& operator=(const Stores&) = delete;
    // Stops being the current instance if it is.
    ~Stores();

    // Writes the last good copy of both stores (after a level is won, at a clean exit), which a damaged
    // store is put back from at the next start. False when either copy could not be written.
    bool keepLastGoodCopy();

    PlainStore& plain() { return plain_; }
    ProtectedStore& secure() { return secure_; }
    const std::filesystem::path& dataDir() const { return dataDir_; }

    // $XDG_DATA_HOME/<folder> when that is set and absolute, else $HOME/.local/share/<folder>.
    static std::filesystem::path defaultDataDir(const std::string& folder);

  private:
    static std::filesystem::path makeFolder(std::filesystem::path dir);

    std::filesystem::path dataDir_;
    PlainStore plain_;
    ProtectedStore secure_;
};

// The instance game code uses. Throws std::logic_error when none has been set.
Stores& stores();
// Sets (or, with nullptr, clears) the current instance; the caller keeps ownership.
void setCurrentStores(Stores* s);

}  // namespace engine::storage
