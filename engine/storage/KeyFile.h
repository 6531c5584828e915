// The protected store's per-install key: secure.key, 32 random bytes readable by this user only, and the
// check value that tells whether a key is the one a database was sealed with. Internal to engine/storage.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>

namespace engine::storage::detail {

constexpr size_t kMasterKeyBytes = 32;
using MasterKey = std::array<unsigned char, kMasterKeyBytes>;
using CheckValue = std::array<unsigned char, 32>;

enum class KeyFile { Ok, Missing, Damaged, Unreadable };

// Reads the key at `path` into `master`. Damaged: not a regular file of exactly kMasterKeyBytes bytes.
// Unreadable: it is there but cannot be read (the reason is in `error`).
KeyFile readKeyFile(const std::filesystem::path& path, MasterKey& master, std::string& error);

// Writes `master` (a fresh random key first, when `fresh`) to a side file with mode 0600, then links it
// into place, so the key file is either absent or whole. It is not synced: the store's last good copy keeps
// the key too, and a key lost to a power cut is put back from it (the store syncs the key itself when it has
// no copy). When another copy of the game made the key first, theirs is kept and read into `master`. False
// (with the reason) when no key could be made.
bool writeKeyFile(const std::filesystem::path& path, MasterKey& master, bool fresh, std::string& error);

// A keyed hash of a fixed label under `master`, kept in the database: a key that gives another value is
// not the key the database was sealed with. Reveals nothing about the key.
CheckValue checkValue(const MasterKey& master);

}  // namespace engine::storage::detail
