// The ordinary preferences store: integers and strings by name, in prefs.db in the data folder.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/storage/Database.h"

namespace engine::storage {

// Every set is committed to disk before it returns (true) or logged as an error (false); a failed set
// changes nothing on disk. Reads of a missing key, or of a key holding the other type, give the default.
// Safe to call from several threads.
class PlainStore {
public:
    static constexpr const char* kFileName = "prefs.db";
    // Longest string setString takes; longer ones are refused with an error.
    static constexpr size_t kMaxStringBytes = 1 << 20;

    // Opens (or makes) <dataDir>/prefs.db. A damaged file is moved aside and the store starts empty; a file
    // that cannot be opened leaves the store working in memory for this run, with every set returning false.
    explicit PlainStore(const std::filesystem::path& dataDir);
    PlainStore(const PlainStore&) = delete;
    PlainStore& operator=(const PlainStore&) = delete;
    ~PlainStore();

    int getInt(std::string_view key, int def) const;
    bool setInt(std::string_view key, int value);
    std::string getString(std::string_view key, std::string def) const;
    bool setString(std::string_view key, std::string_view value);
    bool hasKey(std::string_view key) const;
    // True when the key is gone from disk (also when it was never there).
    bool deleteKey(std::string_view key);
    // Every key and its value as text, sorted by key, for a debug dump.
    std::vector<std::pair<std::string, std::string>> entries() const;

    // False when the store could not open its file and lives in memory for this run.
    bool savesToDisk() const { return db_.onDisk(); }
    const std::filesystem::path& path() const { return path_; }

private:
    bool put(std::string_view key, const int* intValue, std::string_view textValue);

    std::filesystem::path path_;
    mutable std::mutex mutex_;
    detail::Database db_;
    detail::Statement get_, put_, delete_, list_;
};

}  // namespace engine::storage
