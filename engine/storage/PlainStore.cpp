/*
 * Keeps named integer and text values in one SQLite table, with a cache of looked-up keys in front
 * of it. The constructor opens or recovers the database, then prepares the statements that reads
 * and writes run under the mutex. Single-key reads go through held(), which remembers what it
 * found, absence included; writes reach the database first and then update the cache and a write
 * counter. keepLastGoodCopy uses that counter to tell whether anything changed since the last
 * durable copy. When the file cannot be used the store runs in memory, and setters then return
 * false.
 */
#include "engine/storage/PlainStore.h"

#include <limits>

#include <sqlite3.h>

#include "engine/core/Log.h"
#include "engine/storage/KillAtWrite.h"
#include "engine/storage/SideConnection.h"

namespace engine::storage {
namespace fs = std::filesystem;
using detail::OpenResult;

namespace {

// Describes the same two columns as the CREATE statement below, so the two must change together.
constexpr detail::Column kColumns[] = {
    {"name", "TEXT", true, 1},
    {"value", "", true, 0},
};
// `value` has no declared type, so SQLite keeps integers as integers and text as text.
constexpr detail::TableShape kPrefsShape{
    "prefs", kColumns, "CREATE TABLE prefs (name TEXT NOT NULL PRIMARY KEY, value NOT NULL) WITHOUT ROWID"};

constexpr const char* kPrefsTag = "prefs";

// With SQLITE_STATIC SQLite keeps the pointer instead of copying the bytes, so `key` must stay
// alive while the statement uses it. Callers bind and step within one call.
void bindKey(sqlite3_stmt* s, std::string_view key) {
    sqlite3_bind_text(s, 1, key.data(), int(key.size()), SQLITE_STATIC);
}

// The text is fetched before its size because sqlite3_column_text may convert the value, and the
// size must be that of the converted text. Passing the length keeps text with a zero byte inside
// whole; a NULL column gives an empty string.
std::string columnText(sqlite3_stmt* s, int col) {
    const unsigned char* p = sqlite3_column_text(s, col);
    return p ? std::string(reinterpret_cast<const char*>(p), size_t(sqlite3_column_bytes(s, col))) : "";
}

// An empty problem means the key is acceptable. Otherwise the reason is logged here, and callers
// return before taking the lock or touching the database.
bool checkKey(std::string_view key) {
    std::string_view problem = detail::keyProblem(key);
    if (problem.empty()) return true;
    log::error("{}: {}", kPrefsTag, problem);
    return false;
}

}  // namespace

PlainStore::PlainStore(const std::filesystem::path& dataDir)
    : path_(dataDir / kFileName), copy_(path_, 0644) {
    // This must come first: the flag and the statements below all depend on the database that
    // open() leaves in db_.
    open();
    // True only for a file on disk that this open created. It is handed to makeDurable and cleared
    // after the first complete keepLastGoodCopy.
    neverDurable_.store(db_.onDisk() && db_.madeByThisOpen());
    get_ = db_.prepare("SELECT value FROM prefs WHERE name = ?1");
    put_ = db_.prepare("INSERT OR REPLACE INTO prefs (name, value) VALUES (?1, ?2)");
    delete_ = db_.prepare("DELETE FROM prefs WHERE name = ?1");
    list_ = db_.prepare("SELECT name, value FROM prefs ORDER BY name");
    // The notice could not be logged inside open(), because listing the values needs list_, which
    // has only now been prepared.
    if (!notice_.empty()) {
        // The mark is searched from the end because a path or error text earlier in the notice
        // could contain the same characters. 8 is the length of "{values}".
        const size_t at = notice_.rfind("{values}");
        log::warn("{}", notice_.replace(at, 8, valueList()));
        notice_.clear();
    }
}

// Works down from best to worst: the file itself, its content read into memory, the last good copy
// put in its place, a new file, and an empty database in memory. `r` starts as Damaged so that a
// lost file with a copy beside it skips the first open, which could otherwise create an empty file
// and hide the loss.
void PlainStore::open() {
    std::string why;
    OpenResult r = OpenResult::Damaged;
    // A fresh install has neither file; a missing one beside its copy was lost.
    if (!detail::fileExists(path_) && copy_.exists())
        why = "the file is missing";
    else
        r = db_.openFile(path_, kPrefsShape, kPrefsTag, why);
    if (r == OpenResult::Ok) return;
    if (r == OpenResult::Failed) {
        // A folder the game may not write to still has the player's settings to show.
        const std::string cannotWrite = why;
        r = db_.loadIntoMemory(path_, kPrefsShape, kPrefsTag, why);
        if (r == OpenResult::Ok) {
            notice_ = fmt::format(
                "{}: {} cannot be written ({}); read {{values}} into memory: changes made in this "
                "run will not be saved",
                kPrefsTag, path_.string(), cannotWrite);
            return;
        }
        // A Damaged result is not handled here: it falls through to the recovery below, with `why`
        // now describing the damage.
        if (r == OpenResult::Failed) {
            log::error("{}: cannot open {}: {}; running on defaults, changes will not be saved", kPrefsTag,
                       path_.string(), cannotWrite);
            db_.openInMemory(kPrefsShape, kPrefsTag);
            return;
        }
    }
    const std::string what =
        path_.string() + (why == "the file is missing" ? " is missing" : " is damaged (" + why + ")");
    std::string error;
    fs::path aside;
    // When the file is only missing, `aside` stays empty and the messages leave out the part about
    // moving it.
    if (detail::fileExists(path_)) {
        aside = detail::moveAside(path_, error);
        if (aside.empty()) {
            log::error(
                "{}: {} and could not be moved aside: {}; running on defaults, changes will not be saved",
                kPrefsTag, what, error);
            db_.openInMemory(kPrefsShape, kPrefsTag);
            return;
        }
    }
    const std::string asideText = aside.empty() ? "" : "; moved it aside as " + aside.string();
    std::string copyWhy;
    // The copy is restored only after it passes inspection. If either step fails, `copy` ends up
    // empty and copyWhy holds the reason for the last warning. There is no verify step, as this
    // store keeps no secret in its copy.
    auto copy = copy_.inspect(kPrefsShape, nullptr, copyWhy);
    if (copy && !copy_.restore(error)) {
        copyWhy = "the last good copy could not be restored (" + error + ")";
        copy.reset();
    }
    // Opens the restored file or, when nothing was restored, a new one at the same path.
    r = db_.openFile(path_, kPrefsShape, kPrefsTag, why);
    if (r != OpenResult::Ok) {
        log::error(
            "{}: {}{}, and a fresh one cannot be opened: {}; running on defaults, changes will not be saved",
            kPrefsTag, what, asideText, why);
        db_.openInMemory(kPrefsShape, kPrefsTag);
        return;
    }
    if (copy)
        notice_ =
            fmt::format("{}: {}{}; restored {} from the last good copy of {}: {{values}}", kPrefsTag, what,
                        asideText, path_.filename().string(), detail::localTimeText(copy->takenAt));
    else
        log::warn("{}: {}{}; {}, so the plain store starts empty", kPrefsTag, what, asideText, copyWhy);
}

std::string PlainStore::valueList() const {
    std::vector<std::string> names;
    // entries() takes mutex_ itself, so this is called without holding it.
    for (auto& [name, value] : entries()) names.push_back(name);
    return detail::describeValues(names);
}

bool PlainStore::keepLastGoodCopy(bool moreWritesFollow, bool syncFolder) {
    if (!db_.onDisk()) return false;
    // The counter is read before the copying starts. If it is 5 here and a sixth write lands
    // meanwhile, 5 is recorded as durable, and the next call sees 6 and copies again.
    const uint64_t writes = writes_.load();
    if (writes == durableWrites_.load()) return true;
    std::string error;
    // The work runs on a connection of its own and does not take mutex_, so it does not hold up
    // reads and writes behind that lock.
    detail::SideConnection side(path_, error);
    if (!side.ok() || !side.makeDurable(moreWritesFollow, neverDurable_.load(), error)) {
        log::error("{}: cannot make {} safe against a power cut: {}", kPrefsTag, path_.string(), error);
        return false;
    }
    if (!copy_.take(side.handle(), kPrefsShape, {}, syncFolder, error)) {
        log::error("{}: cannot write the last good copy {}: {}", kPrefsTag, copy_.path().string(), error);
        return false;
    }
    // Both values change only after the sync and the copy have succeeded, so a failure at either
    // step makes the next call try again.
    neverDurable_.store(false);
    durableWrites_.store(writes);
    return true;
}

// The caller must hold mutex_ and have checked get_. The pointer leads into held_, so it is to be
// used before the lock is released. nullptr means the read failed, and nothing is cached then; a
// key without a row is cached as a default Held, so asking again costs no query.
const PlainStore::Held* PlainStore::held(std::string_view key) const {
    if (auto it = held_.find(std::string(key)); it != held_.end()) return &it->second;
    detail::StatementUse use(get_);
    bindKey(use.get(), key);
    int rc = sqlite3_step(use.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        log::error("{}: cannot read '{}': {}", kPrefsTag, key, db_.lastError());
        return nullptr;
    }
    Held h;
    if (rc == SQLITE_ROW) {
        switch (sqlite3_column_type(use.get(), 0)) {
            case SQLITE_INTEGER:
                h.state = Held::State::Integer;
                h.integer = sqlite3_column_int64(use.get(), 0);
                break;
            case SQLITE_TEXT:
                h.state = Held::State::Text;
                h.text = columnText(use.get(), 0);
                break;
            // A real number or a blob lands here: hasKey reports the key as present, while the
            // typed getters fall back to their defaults.
            default:
                h.state = Held::State::Other;
                break;
        }
    }
    return &held_.insert_or_assign(std::string(key), std::move(h)).first->second;
}

PlainStore::~PlainStore() = default;

// No conversion takes place: a key holding the text "12" gives nothing here, just like an absent
// key.
std::optional<int64_t> PlainStore::getInteger(std::string_view key) const {
    if (!checkKey(key)) return std::nullopt;
    std::lock_guard lock(mutex_);
    if (!get_) return std::nullopt;
    const Held* h = held(key);
    if (!h || h->state != Held::State::Integer) return std::nullopt;
    return h->integer;
}

int PlainStore::getInt(std::string_view key, int def) const {
    auto v = getInteger(key);
    // The database holds 64-bit integers, so a stored 3000000000 does not fit a 32-bit int and
    // gives `def` instead of a truncated number.
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max()) return def;
    return int(*v);
}

int PlainStore::getInt(std::string_view key, int def, IntRange range) const {
    auto v = getInteger(key);
    if (!v) return def;
    // Unlike the overload above, a number out of bounds is clamped rather than replaced by `def`.
    // The stored row keeps its old value, so the warning returns on later reads.
    if (range.contains(*v)) return int(*v);
    const int held = range.clamp(*v);
    log::warn("{}: '{}' holds {}, outside {} to {}; using {}", kPrefsTag, key, *v, range.min, range.max,
              held);
    return held;
}

std::string PlainStore::getString(std::string_view key, std::string def) const {
    if (!checkKey(key)) return def;
    std::lock_guard lock(mutex_);
    if (!get_) return def;
    const Held* h = held(key);
    if (!h || h->state != Held::State::Text) return def;
    return h->text;
}

bool PlainStore::hasKey(std::string_view key) const {
    if (!checkKey(key)) return false;
    std::lock_guard lock(mutex_);
    if (!get_) return false;
    const Held* h = held(key);
    return h && h->state != Held::State::Absent;
}

bool PlainStore::setInt(std::string_view key, int value) {
    return put(key, &value, {});
}

bool PlainStore::setString(std::string_view key, std::string_view value) {
    if (value.size() > kMaxStringBytes) {
        log::error("{}: not saving '{}': the value is {} bytes, more than the {} allowed", kPrefsTag, key,
                   value.size(), kMaxStringBytes);
        return false;
    }
    return put(key, nullptr, value);
}

// A non-null `intValue` selects the integer form and `textValue` is ignored; null selects text.
bool PlainStore::put(std::string_view key, const int* intValue, std::string_view textValue) {
    if (!checkKey(key)) return false;
    std::lock_guard lock(mutex_);
    if (!put_) {
        log::error("{}: not saving '{}': the store is not open", kPrefsTag, key);
        return false;
    }
    // A set of the value the database already holds writes nothing (the game sets some values on every
    // launch); a store not on disk still says that the set is not saved.
    if (auto it = held_.find(std::string(key)); it != held_.end() && db_.onDisk()) {
        // The type must match as well as the value: setting the integer 5 over the text "5" still
        // writes. A key that is not cached yet is written without comparing.
        const Held& h = it->second;
        if (intValue ? h.state == Held::State::Integer && h.integer == *intValue
                     : h.state == Held::State::Text && h.text == textValue)
            return true;
    }
    detail::StatementUse use(put_);
    bindKey(use.get(), key);
    if (intValue)
        sqlite3_bind_int(use.get(), 2, *intValue);
    else
        sqlite3_bind_text(use.get(), 2, textValue.data(), int(textValue.size()), SQLITE_STATIC);
    // Outside a transaction the statement is its own, committed (and synced) when step returns.
    detail::beforeWrite();
    if (sqlite3_step(use.get()) != SQLITE_DONE) {
        log::error("{}: could not save '{}': {}", kPrefsTag, key, db_.lastError());
        held_.erase(std::string(key));  // read again rather than guessed at
        return false;
    }
    Held h;
    if (intValue) {
        h.state = Held::State::Integer;
        h.integer = *intValue;
    } else {
        h.state = Held::State::Text;
        h.text = std::string(textValue);
    }
    // The cache follows only after the database has accepted the value, so later reads agree with
    // the table.
    held_.insert_or_assign(std::string(key), std::move(h));
    ++writes_;
    // The value can be read back during this run, but false tells the caller it will not outlast
    // it.
    if (!db_.onDisk()) {
        log::error("{}: '{}' is kept for this run only: {} is not open", kPrefsTag, key, path_.string());
        return false;
    }
    return true;
}

bool PlainStore::deleteKey(std::string_view key) {
    if (!checkKey(key)) return false;
    std::lock_guard lock(mutex_);
    if (!delete_) return false;
    detail::StatementUse use(delete_);
    bindKey(use.get(), key);
    detail::beforeWrite();
    // Deleting a key that has no row also ends in SQLITE_DONE, so it counts as a success.
    if (sqlite3_step(use.get()) != SQLITE_DONE) {
        log::error("{}: could not delete '{}': {}", kPrefsTag, key, db_.lastError());
        held_.erase(std::string(key));
        return false;
    }
    // Absence is cached instead of dropping the entry, so the next lookup needs no query.
    held_.insert_or_assign(std::string(key), Held{});
    ++writes_;
    if (!db_.onDisk()) {
        log::error("{}: deleting '{}' holds for this run only: {} is not open", kPrefsTag, key,
                   path_.string());
        return false;
    }
    return true;
}

// Reads the table directly, not the cache, so keys never looked up are listed too, sorted by name.
// Values are turned into display text: a 16-byte blob becomes "<16 bytes>".
std::vector<std::pair<std::string, std::string>> PlainStore::entries() const {
    std::vector<std::pair<std::string, std::string>> out;
    std::lock_guard lock(mutex_);
    if (!list_) return out;
    detail::StatementUse use(list_);
    int rc;
    while ((rc = sqlite3_step(use.get())) == SQLITE_ROW) {
        sqlite3_stmt* s = use.get();
        std::string value;
        switch (sqlite3_column_type(s, 1)) {
            case SQLITE_INTEGER:
                value = std::to_string(sqlite3_column_int64(s, 1));
                break;
            case SQLITE_FLOAT:
                value = fmt::format("{}", sqlite3_column_double(s, 1));
                break;
            case SQLITE_BLOB:
                value = fmt::format("<{} bytes>", sqlite3_column_bytes(s, 1));
                break;
            default:
                value = columnText(s, 1);
                break;
        }
        out.emplace_back(columnText(s, 0), std::move(value));
    }
    // The loop also ends on an error; the rows gathered up to then are still returned.
    if (rc != SQLITE_DONE) log::error("{}: cannot list the keys: {}", kPrefsTag, db_.lastError());
    return out;
}

}  // namespace engine::storage
