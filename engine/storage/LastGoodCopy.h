// The last good copy of a store's database, <file>.lastgood beside it, to put back when the live file is
// damaged. Internal to engine/storage.
//
// A copy is made with SQLite's backup interface into a side file, synced, and renamed over the previous
// copy, so the copy on disk is always a whole one: the one before, or the new one. A secret that belongs
// with the database (the protected store's key) goes inside the same file, so one rename publishes both
// and a copy's database and key can never come from different moments.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <sys/types.h>

#include "engine/storage/Database.h"

struct sqlite3;

namespace engine::storage::detail {

class LastGoodCopy {
  public:
    static constexpr const char* kSuffix = ".lastgood";

    // `live` is the store's database file; `mode` the permissions a restored live file gets.
    LastGoodCopy(std::filesystem::path live, mode_t mode);

    const std::filesystem::path& path() const { return path_; }
    bool exists() const;

    // Copies the main database of `db` (which must hold the table in `shape`) with `secret` to the copy.
    // False, with the reason in `error`, when no new copy was made; the previous one is then untouched.
    // `syncFolderAfter` false leaves the folder's sync (which keeps the copy's new name through a power
    // cut) to the caller, who makes several copies in the folder and syncs it once.
    bool take(sqlite3* db, const TableShape& shape, std::span<const unsigned char> secret,
              bool syncFolderAfter, std::string& error) const;

    struct Contents {
        int64_t takenAt = 0;  // seconds since 1970
        std::vector<unsigned char> secret;
    };
    // Checks `db`, the copy opened read-only, beyond its soundness: the protected store's key check.
    using Verify = std::function<bool(sqlite3* db, const Contents& contents, std::string& why)>;
    // Reads the copy without changing it: it must be a sound database holding the table in `shape` and
    // pass `verify` (when given). Nothing, with the reason in `why`, when it cannot be used.
    std::optional<Contents> inspect(const TableShape& shape, const Verify& verify, std::string& why) const;

    // Writes the copy's database, without its secret, in place of the live file (which must have been
    // moved aside): into a side file, synced, then renamed into place.
    bool restore(std::string& error) const;

  private:
    std::filesystem::path live_;
    std::filesystem::path path_;
    mode_t mode_;
};

// "3 values (a, b, c)" for a message: how many keys and their names (the first dozen), never their values.
std::string describeValues(const std::vector<std::string>& names);

}  // namespace engine::storage::detail
