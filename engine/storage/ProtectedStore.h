// The tamper-resistant preferences store: ints, bools and 64-bit ints by name, in secure.db, sealed with a
// per-install random key kept in secure.key (mode 0600) in the data folder.
//
// On disk a row holds a keyed hash of the key name (its id), the key name encrypted, and the value encrypted
// and authenticated together with the row id and the value type. So nothing is readable in the file, and a
// value edited by hand, copied from another row or read back as another type fails to authenticate: it reads
// as absent (the caller's default) with one warning naming the key. Putting back an older copy of the whole
// file is not detected.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Saturating.h"
#include "engine/storage/Database.h"
#include "engine/storage/KeyFile.h"
#include "engine/storage/LastGoodCopy.h"

namespace engine::storage {

// Every set is committed to the database before it returns (true: it survives a kill from then on) or
// logged as an error (false); keepLastGoodCopy makes it survive a power cut too. The plain values are kept
// in memory as they are read or set, so reading one again costs no disk read and no decryption. Values
// are never written to the log. Safe to call from several threads.
class ProtectedStore {
  public:
    static constexpr const char* kFileName = "secure.db";
    static constexpr const char* kKeyFileName = "secure.key";

    struct Entry {
        std::string key;
        std::string type;  // "int", "bool" or "long"
        std::string value;
    };

    // Opens (or makes) <dataDir>/secure.db with the key in <dataDir>/secure.key, making the key on first
    // use. When the key is missing, damaged or not the database's, or the database is damaged or missing
    // beside a last good copy, both files are moved aside with the same suffix and the last good copy is
    // restored (or, without one, the store starts empty), with one warning saying which. A folder that cannot
    // be written is read into memory: the stored values are there, and sets hold for this run only (false).
    explicit ProtectedStore(const std::filesystem::path& dataDir);

    enum class Type : uint8_t { Int = 1, Bool = 2, Long = 3 };

    // Values for several keys that belong together (a balance and the flag that it was paid), saved by
    // commit() in one transaction: after a kill at any moment either all of them are on disk or none.
    class Changes {
      public:
        Changes& setInt(std::string_view key, int value);
        Changes& setBool(std::string_view key, bool value);
        Changes& setLong(std::string_view key, int64_t value);
        bool empty() const { return list_.empty(); }

      private:
        friend class ProtectedStore;
        struct Change {
            std::string key;
            Type type;
            int64_t value;
        };
        std::vector<Change> list_;
    };
    ProtectedStore(const ProtectedStore&) = delete;
    ProtectedStore& operator=(const ProtectedStore&) = delete;
    ~ProtectedStore();

    int getInt(std::string_view key, int def) const;
    // The stored int held to `range`: a value outside it (a save changed by hand, or written by a build
    // that let a counter wrap) is clamped, with one warning naming the key until it is next set. An absent
    // or unreadable key gives `def` as it is.
    int getInt(std::string_view key, int def, IntRange range) const;
    bool setInt(std::string_view key, int value);
    bool getBool(std::string_view key, bool def) const;
    bool setBool(std::string_view key, bool value);
    int64_t getLong(std::string_view key, int64_t def) const;
    bool setLong(std::string_view key, int64_t value);
    // True when the key holds a value that authenticates (of any type).
    bool hasKey(std::string_view key) const;
    // True when the key is gone from disk (also when it was never there).
    bool deleteKey(std::string_view key);
    // Saves every change of the set together, or (false, with an error logged) none of them.
    bool commit(const Changes& changes);
    // Every readable key with its type and value, sorted by key, for the debug `prefs` command.
    std::vector<Entry> entries() const;

    // Makes every value set so far survive a power cut, then writes the last good copy of the database with
    // its key, atomically; false (with an error logged) when either could not be done. Nothing is written
    // while the store is not on disk, nor when nothing was set since the last time. `moreWritesFollow`
    // false (the store is about to close) leaves the log for the closing to remove. Works through a
    // connection of its own, so it may run on another thread while the game goes on reading and setting
    // values.
    // `syncFolder` false leaves the folder's sync to the caller (who copies several stores and syncs the
    // folder once): until it, the copy and a file made in this run may not survive a power cut.
    bool keepLastGoodCopy(bool moreWritesFollow = true, bool syncFolder = true);
    // Something was set since the last copy: the next keepLastGoodCopy has work to do.
    bool changedSinceCopy() const { return writes_.load() != durableWrites_.load(); }

    // Moves with every change made to the store, by any caller (a set of the value already held is no
    // change). One atomic read: what shows stored values each frame reads them again only when it moved.
    uint64_t changes() const { return writes_.load(std::memory_order_relaxed); }

    bool savesToDisk() const { return db_.onDisk(); }
    const std::filesystem::path& path() const { return path_; }
    const std::filesystem::path& lastGoodCopyPath() const { return copy_.path(); }

  private:
    struct Keys;
    struct KeysDeleter {
        void operator()(Keys* k) const;
    };

    enum class KeyCheck { Matches, Absent, Differs };

    // Opening, in ProtectedStoreOpen.cpp.
    void open();
    void openWithKey();
    void recover(const std::string& what);
    bool startEmpty();
    void runOnDefaults();
    KeyCheck verifyKey(std::string& why);
    bool writeCheck(std::string& why);
    void useKey(const detail::MasterKey& master);
    void prepareStatements();
    bool anyRowOpens() const;
    std::string valueList() const;

    // What the database holds for a key, as last read or set.
    struct Held {
        enum class State : uint8_t { Absent, Unreadable, Value } state = State::Absent;
        Type type = Type::Int;
        int64_t value = 0;
    };
    // With the lock held: the key's entry, read from the database (once) when not known yet; nothing when
    // it could not be read.
    std::optional<Held> held(std::string_view key) const;
    bool holds(std::string_view key, Type type, int64_t value) const;
    void remember(std::string_view key, Held h);
    void forget(std::string_view key);

    std::optional<int64_t> get(std::string_view key, Type type) const;
    bool put(std::string_view key, Type type, int64_t value);
    bool writeRow(std::string_view key, Type type, int64_t value);
    void warnUnreadable(std::string_view key, std::string_view what) const;

    std::filesystem::path path_;
    std::filesystem::path keyPath_;
    detail::LastGoodCopy copy_;
    mutable std::mutex mutex_;
    // Writes made, and how many of them the last durable point covered (a store just opened counts as
    // written: opening may have made or put back its file).
    std::atomic<uint64_t> writes_{1};
    std::atomic<uint64_t> durableWrites_{0};
    // The file was set up in this run without syncs and has not been made durable since.
    std::atomic<bool> neverDurable_{false};
    // The key was made in this run and not synced: it survives a power cut once a last good copy holds it.
    std::atomic<bool> keyUnsynced_{false};
    std::unique_ptr<Keys, KeysDeleter> keys_;
    detail::CheckValue check_{};
    detail::Database db_;
    detail::Statement get_, put_, delete_, list_;
    // Keys already warned about this run, so a value read every frame does not flood the log.
    mutable std::unordered_set<std::string> warned_;
    mutable std::unordered_map<std::string, Held> held_;
};

}  // namespace engine::storage
