// A second connection to a store's file, for work another thread does while the store's own
// connection goes on serving the game (a connection is never shared between threads). Internal to
// engine/storage.
#pragma once

#include <filesystem>
#include <string>

struct sqlite3;

namespace engine::storage::detail {

class SideConnection {
  public:
    // Opens the existing file at path for reading and writing; ok() tells whether it could, with the
    // reason in `why` when not.
    SideConnection(const std::filesystem::path& path, std::string& why);
    SideConnection(const SideConnection&) = delete;
    SideConnection& operator=(const SideConnection&) = delete;
    // Leaves the log to the store's own connection, which folds it in when it closes.
    ~SideConnection();

    bool ok() const { return db_ != nullptr; }
    sqlite3* handle() const { return db_; }

    // Makes everything committed to the file so far survive a power cut: the log is synced and folded
    // into the file, which is synced too. When the whole log went in and `moreWritesFollow`, a fresh one
    // is begun from here, so that the store's next write has no log header to sync on its own thread.
    // `firstTime`: the file was set up without syncs and was never made durable, so nothing on disk is
    // worth guarding yet: the log is folded in unsynced and only the file is synced afterwards (a power
    // cut midway leaves at worst a file that reads as damaged, as one before this point may).
    bool makeDurable(bool moreWritesFollow, bool firstTime, std::string& why);

  private:
    sqlite3* db_ = nullptr;
    std::filesystem::path path_;
};

}  // namespace engine::storage::detail
