// The ordinary preferences store: integers and strings by name, in prefs.db in the data folder.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Saturating.h"
#include "engine/storage/Database.h"
#include "engine/storage/LastGoodCopy.h"

namespace engine::storage {

// Every set is committed to the database before it returns (true: it survives a kill from then on) or
// logged as an error (false); a failed set changes nothing on disk. keepLastGoodCopy makes the sets
// survive a power cut too. Values are kept in memory as they are read or set, so reading one again costs no
// disk read. Reads of a missing key, or of a key holding the other type, give the default. Safe to call
// from several threads.
class PlainStore {
  public:
    static constexpr const char* kFileName = "prefs.db";
    // Longest string setString takes; longer ones are refused with an error.
    static constexpr size_t kMaxStringBytes = 1 << 20;

    // Opens (or makes) <dataDir>/prefs.db. A damaged file (or a lost one beside its last good copy) is moved
    // aside and the last good copy (prefs.db.lastgood) put back, or the store starts empty when there is
    // none, with one warning saying which. A file that cannot be written is read into memory: the stored
    // values are there, and sets hold for this run only (false). A file that cannot be read at all leaves
    // the store on defaults in memory.
    explicit PlainStore(const std::filesystem::path& dataDir);
    PlainStore(const PlainStore&) = delete;
    PlainStore& operator=(const PlainStore&) = delete;
    ~PlainStore();

    int getInt(std::string_view key, int def) const;
    // The stored int held to `range`: a value outside it (a file edited by hand, a number past the int's
    // bounds) is clamped, with a warning naming the key. An absent key gives `def` as it is.
    int getInt(std::string_view key, int def, IntRange range) const;
    bool setInt(std::string_view key, int value);
    std::string getString(std::string_view key, std::string def) const;
    bool setString(std::string_view key, std::string_view value);
    bool hasKey(std::string_view key) const;
    // Whether the key holds a whole number (rather than text).
    bool holdsInteger(std::string_view key) const { return getInteger(key).has_value(); }
    // True when the key is gone from disk (also when it was never there).
    bool deleteKey(std::string_view key);
    // Every key and its value as text, sorted by key, for a debug dump.
    std::vector<std::pair<std::string, std::string>> entries() const;

    // Makes every value set so far survive a power cut, then writes the last good copy of the database,
    // atomically; false (with an error logged) when either could not be done. Nothing is written while the
    // store is not on disk, nor when nothing was set since the last time. `moreWritesFollow` false (the
    // store is about to close) leaves the log for the closing to remove. Works through a connection of its
    // own, so it may run on another thread while the game goes on reading and setting values.
    // `syncFolder` false leaves the folder's sync to the caller (who copies several stores and syncs the
    // folder once): until it, the copy and a file made in this run may not survive a power cut.
    bool keepLastGoodCopy(bool moreWritesFollow = true, bool syncFolder = true);
    // Something was set since the last copy: the next keepLastGoodCopy has work to do.
    bool changedSinceCopy() const { return writes_.load() != durableWrites_.load(); }

    // False when the store could not open its file and lives in memory for this run.
    bool savesToDisk() const { return db_.onDisk(); }
    const std::filesystem::path& path() const { return path_; }
    const std::filesystem::path& lastGoodCopyPath() const { return copy_.path(); }

  private:
    // What the database holds for a key, as last read or set.
    struct Held {
        enum class State : uint8_t { Absent, Integer, Text, Other } state = State::Absent;
        int64_t integer = 0;
        std::string text;
    };
    void open();
    // With the lock held: the key's entry, read from the database (once) when not known yet; nothing when
    // it could not be read.
    const Held* held(std::string_view key) const;
    std::optional<int64_t> getInteger(std::string_view key) const;
    bool put(std::string_view key, const int* intValue, std::string_view textValue);
    std::string valueList() const;

    std::filesystem::path path_;
    detail::LastGoodCopy copy_;
    // The warning of the opening, finished with the values it read once the statements are ready.
    std::string notice_;
    mutable std::mutex mutex_;
    // Writes made, and how many of them the last durable point covered (a store just opened counts as
    // written: opening may have made or put back its file).
    std::atomic<uint64_t> writes_{1};
    std::atomic<uint64_t> durableWrites_{0};
    // The file was set up in this run without syncs and has not been made durable since.
    std::atomic<bool> neverDurable_{false};
    detail::Database db_;
    detail::Statement get_, put_, delete_, list_;
    mutable std::unordered_map<std::string, Held> held_;
};

}  // namespace engine::storage
