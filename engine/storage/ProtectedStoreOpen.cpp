// Opening the protected store: the key file and the database must belong together. When they do not, or
// one of them is damaged or lost, both are moved aside with one suffix and the last good copy goes back in
// their place; the player loses only what changed since that copy.
#include <cstring>

#include <sodium.h>
#include <sqlite3.h>

#include "engine/core/Log.h"
#include "engine/storage/ProtectedStore.h"
#include "engine/storage/SecureSchema.h"

namespace engine::storage {
namespace fs = std::filesystem;
using detail::OpenResult;
using detail::secure_schema::kMetaTable;
using detail::secure_schema::kShape;
using detail::secure_schema::kTag;

namespace {

// Holds a master key for one scope and clears it when the scope ends. sodium_memzero is used
// because a compiler may drop a plain memset of memory about to die; copying is disabled so that
// no second Wiped holds the key.
class Wiped {
  public:
    Wiped() = default;
    Wiped(const Wiped&) = delete;
    Wiped& operator=(const Wiped&) = delete;
    ~Wiped() { sodium_memzero(key.data(), key.size()); }
    detail::MasterKey key{};
};

// The check value kept in `db`, or nothing when there is none. `why` tells why it could not be read.
std::optional<detail::CheckValue> storedCheck(sqlite3* db, std::string& why, bool& readable) {
    // Callers tell three outcomes apart: a value; nothing with `readable` true (no row, or one of
    // the wrong size); nothing with `readable` false (SQLite failed, for instance because
    // secure_meta does not exist).
    readable = false;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM secure_meta WHERE name = 'check'", -1, &s, nullptr) !=
        SQLITE_OK) {
        why = sqlite3_errmsg(db);
        return std::nullopt;
    }
    std::optional<detail::CheckValue> out;
    int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW && size_t(sqlite3_column_bytes(s, 0)) == detail::CheckValue().size()) {
        out.emplace();
        // The blob pointer belongs to the statement, so the bytes are copied out before
        // sqlite3_finalize.
        std::memcpy(out->data(), sqlite3_column_blob(s, 0), out->size());
    }
    readable = rc == SQLITE_ROW || rc == SQLITE_DONE;
    if (!readable) why = sqlite3_errmsg(db);
    if (rc == SQLITE_ROW && !out) why = "its check value has the wrong size";
    sqlite3_finalize(s);
    return out;
}

bool sameCheck(const detail::CheckValue& a, const detail::CheckValue& b) {
    return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

// A copy whose key gives the check value kept in it.
bool copyKeyMatches(sqlite3* db, const detail::LastGoodCopy::Contents& c, std::string& why) {
    // The memcpy below reads a whole key from `secret`, so any other size is turned down first.
    if (c.secret.size() != detail::kMasterKeyBytes) {
        why = "it holds no key";
        return false;
    }
    bool readable = false;
    auto stored = storedCheck(db, why, readable);
    if (!stored) {
        if (readable) why = "it holds no check value";
        return false;
    }
    Wiped key;
    std::memcpy(key.key.data(), c.secret.data(), key.key.size());
    if (!sameCheck(*stored, detail::checkValue(key.key))) {
        why = "its key does not match its database";
        return false;
    }
    return true;
}

// Two paths give "moved both aside as a and b", one gives "moved it aside as a".
std::string asideText(const std::vector<fs::path>& moved) {
    if (moved.empty()) return "nothing was left to move aside";
    std::string out = moved.size() == 1 ? "moved it aside as " : "moved both aside as ";
    for (size_t i = 0; i < moved.size(); ++i) {
        if (i) out += " and ";
        out += moved[i].string();
    }
    return out;
}

}  // namespace

// Chooses the way in from the state of the key file and from whether a database and a last good
// copy exist. A missing key with neither of them is a new install; a missing key beside either one
// goes to recover. A good key with neither goes on to openWithKey, which makes a new database
// under that key.
void ProtectedStore::open() {
    Wiped master;
    std::string error;
    const detail::KeyFile key = detail::readKeyFile(keyPath_, master.key, error);
    const bool haveDb = detail::fileExists(path_);
    const bool haveCopy = copy_.exists();
    switch (key) {
        case detail::KeyFile::Unreadable:
            // A key that exists but cannot be read may still be the right one, so nothing is moved
            // aside or replaced: both files stay as they are for a later run.
            log::error("{}: cannot read {}: {}; running on defaults, changes will not be saved", kTag,
                       keyPath_.string(), error);
            runOnDefaults();
            return;
        case detail::KeyFile::Missing:
            if (!haveDb && !haveCopy) {
                // A new install.
                if (startEmpty()) prepareStatements();
                return;
            }
            recover(keyPath_.string() + " is missing");
            return;
        case detail::KeyFile::Damaged:
            recover(
                fmt::format("{} is damaged (not a {}-byte key)", keyPath_.string(), detail::kMasterKeyBytes));
            return;
        case detail::KeyFile::Ok:
            break;
    }
    // The key must be in use before openWithKey, because verifyKey compares check_ with the stored
    // check value.
    useKey(master.key);
    if (!haveDb && haveCopy) {
        recover(path_.string() + " is missing");
        return;
    }
    openWithKey();
}

void ProtectedStore::openWithKey() {
    std::string why;
    OpenResult r = db_.openFile(path_, kShape, kTag, why);
    std::string readOnlyWhy;
    if (r == OpenResult::Failed) {
        // A folder the game may not write to still has the player's progress to show.
        readOnlyWhy = why;
        // This call may overwrite `why`, so the first reason was kept in readOnlyWhy. If it fails
        // too, the store runs empty in memory; if it answers Damaged, control falls through to
        // recover.
        r = db_.loadIntoMemory(path_, kShape, kTag, why);
        if (r == OpenResult::Failed) {
            log::error("{}: cannot open {}: {}; running on defaults, changes will not be saved", kTag,
                       path_.string(), readOnlyWhy);
            db_.openInMemory(kShape, kTag);
            prepareStatements();
            return;
        }
    }
    if (r == OpenResult::Damaged) {
        recover(path_.string() + " is damaged (" + why + ")");
        return;
    }
    switch (verifyKey(why)) {
        case KeyCheck::Differs:
            recover(keyPath_.string() + " does not match " + path_.string() + " (" + why + ")");
            return;
        case KeyCheck::Absent:
            // A store from before the check value, or a new one: from now on the key is checked.
            if (!writeCheck(why)) log::error("{}: cannot store the key's check value: {}", kTag, why);
            break;
        case KeyCheck::Matches:
            break;
    }
    // Comes before the warning, because valueList lists the rows through entries().
    prepareStatements();
    if (!readOnlyWhy.empty())
        log::warn(
            "{}: {} cannot be written ({}); read {} into memory: changes made in this run will not be saved",
            kTag, path_.string(), readOnlyWhy, valueList());
}

ProtectedStore::KeyCheck ProtectedStore::verifyKey(std::string& why) {
    // The table is made first, so that a database without one reads as having no check value
    // instead of as a failed query.
    if (!db_.exec(kMetaTable, why)) return KeyCheck::Differs;
    bool readable = false;
    auto stored = storedCheck(db_.handle(), why, readable);
    if (stored) {
        if (sameCheck(*stored, check_)) return KeyCheck::Matches;
        why = "the key file was changed or replaced: the database's check value belongs to another key";
        return KeyCheck::Differs;
    }
    if (!readable) return KeyCheck::Differs;
    // Without a check value the rows tell: sealed with another key, none of them opens.
    detail::Statement count = db_.prepare("SELECT count(*) FROM secure");
    // A failed count leaves `empty` false, and the rows then decide. A check value of the wrong
    // size also gets this far; if a row opens, the answer Absent makes openWithKey replace it
    // through writeCheck.
    const bool empty =
        count && sqlite3_step(count.get()) == SQLITE_ROW && sqlite3_column_int(count.get(), 0) == 0;
    if (empty || anyRowOpens()) return KeyCheck::Absent;
    why = "the key file was changed or replaced: no row opens with it";
    return KeyCheck::Differs;
}

bool ProtectedStore::writeCheck(std::string& why) {
    if (!db_.exec(kMetaTable, why)) return false;
    detail::Statement put =
        db_.prepare("INSERT OR REPLACE INTO secure_meta (name, value) VALUES ('check', ?1)");
    if (!put) {
        why = db_.lastError();
        return false;
    }
    // SQLITE_STATIC makes SQLite use the bytes in place, which holds because check_ is a member
    // and outlives the statement.
    sqlite3_bind_blob(put.get(), 1, check_.data(), int(check_.size()), SQLITE_STATIC);
    if (sqlite3_step(put.get()) != SQLITE_DONE) {
        why = db_.lastError();
        return false;
    }
    return true;
}

// Writes a key file, then opens a database beside it. True means the caller still has to call
// prepareStatements, even when the database fell back to memory; false means runOnDefaults has
// already done so. The key goes first: if the run ends before the database is made, the next open
// finds a good key and, with no last good copy, simply makes the database.
bool ProtectedStore::startEmpty() {
    Wiped master;
    std::string error;
    if (!detail::writeKeyFile(keyPath_, master.key, true, error)) {
        log::error("{}: cannot make {}: {}; running on defaults, changes will not be saved", kTag,
                   keyPath_.string(), error);
        runOnDefaults();
        return false;
    }
    keyUnsynced_ = true;
    useKey(master.key);
    std::string why;
    if (db_.openFile(path_, kShape, kTag, why) != OpenResult::Ok) {
        log::error("{}: cannot open {}: {}; running on defaults, changes will not be saved", kTag,
                   path_.string(), why);
        db_.openInMemory(kShape, kTag);
    } else if (!writeCheck(why)) {
        log::error("{}: cannot store the key's check value: {}", kTag, why);
    }
    return true;
}

// Keeps the store usable for this run without writing a file. It prepares the statements itself,
// so callers return right after it.
void ProtectedStore::runOnDefaults() {
    Wiped master;
    randombytes_buf(master.key.data(), master.key.size());  // a key for this run only
    useKey(master.key);
    db_.openInMemory(kShape, kTag);
    prepareStatements();
}

// Puts the last good copy back on disk, or reads it into memory when the old files could not be
// moved aside; without a usable copy the store starts empty or on defaults. Every path ends with
// the statements prepared.
void ProtectedStore::recover(const std::string& what) {
    // The connection is let go before the rename, since an open one would go on using the moved
    // file.
    db_.closeLeavingFiles();
    std::string error;
    const fs::path files[] = {path_, keyPath_};
    std::vector<fs::path> moved = detail::moveAside(files, error);
    std::string copyWhy;
    auto copy = copy_.inspect(kShape, copyKeyMatches, copyWhy);
    Wiped copyKey;
    if (copy) std::memcpy(copyKey.key.data(), copy->secret.data(), copyKey.key.size());

    if (!error.empty()) {
        // Nothing can be written here: this run plays on the last good copy, read into memory.
        std::string why;
        if (copy && db_.loadIntoMemory(copy_.path(), kShape, kTag, why) == OpenResult::Ok) {
            useKey(copyKey.key);
            prepareStatements();
            log::warn(
                "{}: {}, and it could not be moved aside ({}); this run plays on the last good copy of {}: "
                "{}; "
                "changes will not be saved",
                kTag, what, error, detail::localTimeText(copy->takenAt), valueList());
            return;
        }
        log::error(
            "{}: {}, and it could not be moved aside ({}); running on defaults, changes will not be saved",
            kTag, what, error);
        runOnDefaults();
        return;
    }

    if (copy) {
        std::string why;
        if (!detail::writeKeyFile(keyPath_, copyKey.key, false, why) || !copy_.restore(why)) {
            copyWhy = "the last good copy could not be restored (" + why + ")";
        } else {
            useKey(copyKey.key);
            // Only Matches will do: copyKeyMatches asks for a check value in the copy, so Absent
            // here would mean the restored file is not the one inspected.
            if (db_.openFile(path_, kShape, kTag, why) == OpenResult::Ok &&
                verifyKey(why) == KeyCheck::Matches) {
                prepareStatements();
                log::warn("{}: {}; {}; restored {} and {} from the last good copy of {}: {}", kTag, what,
                          asideText(moved), path_.filename().string(), keyPath_.filename().string(),
                          detail::localTimeText(copy->takenAt), valueList());
                return;
            }
            copyWhy = "the restored last good copy does not open (" + why + ")";
            db_.closeLeavingFiles();
            std::error_code ec;
            // These are the restored files, as the originals were moved aside earlier; startEmpty
            // then begins without them.
            for (const fs::path& f : files) fs::remove(f, ec);
        }
    }
    if (startEmpty()) prepareStatements();
    log::warn("{}: {}; {}; {}, so the protected store starts empty", kTag, what, asideText(moved), copyWhy);
}

// Gives describeValues the key names alone, which keeps the stored values out of the log.
std::string ProtectedStore::valueList() const {
    std::vector<std::string> names;
    for (const Entry& e : entries()) names.push_back(e.key);
    return detail::describeValues(names);
}

}  // namespace engine::storage
