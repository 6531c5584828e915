#include "engine/storage/LastGoodCopy.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine::storage::detail {
namespace fs = std::filesystem;

namespace {

// What the copy holds beside the store's own table: when it was taken and the secret that goes with it.
constexpr const char* kCopyTable =
    "CREATE TABLE lastgood (name TEXT NOT NULL PRIMARY KEY, value NOT NULL) WITHOUT ROWID";

void removeWithCompanions(const std::string& file) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) ::unlink((file + suffix).c_str());
}

bool run(sqlite3* db, const char* sql, std::string& error) {
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) error = err ? err : sqlite3_errstr(rc);
    sqlite3_free(err);
    return rc == SQLITE_OK;
}

// Copies the main database of `src` into a new file at `target` with `mode`, lets `finish` change it, then
// syncs it and renames it over `target` (and syncs the folder, when `syncFolderAfter`). On failure nothing
// at `target` changes.
bool copyInto(sqlite3* src, const fs::path& target, mode_t mode,
              const std::function<bool(sqlite3*, std::string&)>& finish, bool syncFolderAfter,
              std::string& error) {
    const std::string tmp = target.string() + ".tmp";
    removeWithCompanions(tmp);
    // Made here first so that the copy never exists, even for a moment, with wider permissions.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    ::fchmod(fd, mode);
    ::close(fd);

    sqlite3* dst = nullptr;
    bool ok =
        sqlite3_open_v2(tmp.c_str(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK;
    if (!ok) error = dst ? sqlite3_errmsg(dst) : "cannot open the copy";
    // The file is synced once, whole, before it is renamed into place; a journal would only add writes.
    ok = ok && run(dst, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", error);
    if (ok) {
        sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
        if (!b) {
            error = sqlite3_errmsg(dst);
            ok = false;
        } else {
            int rc = sqlite3_backup_step(b, -1);
            int finishRc = sqlite3_backup_finish(b);
            if (rc != SQLITE_DONE || finishRc != SQLITE_OK) {
                error = sqlite3_errstr(rc != SQLITE_DONE ? rc : finishRc);
                ok = false;
            }
        }
    }
    ok = ok && finish(dst, error);
    if (dst && sqlite3_close(dst) != SQLITE_OK && ok) {
        error = "cannot close the copy";
        ok = false;
    }
    ok = ok && syncFile(tmp, error);
    if (ok && std::rename(tmp.c_str(), target.c_str()) != 0) {
        error = std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        removeWithCompanions(tmp);
        return false;
    }
    // Closing may have folded a log into the file and removed it; nothing of the side file is left.
    removeWithCompanions(tmp);
    if (syncFolderAfter) syncFolder(target.parent_path().empty() ? fs::path(".") : target.parent_path());
    return true;
}

// The copy, opened so that nothing is written beside it, not even a log.
sqlite3* openCopy(const fs::path& copy, std::string& why) {
    sqlite3* db = nullptr;
    const std::string uri = fileUri(copy) + "?immutable=1";
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        why = db ? sqlite3_errmsg(db) : "cannot open it";
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

}  // namespace

LastGoodCopy::LastGoodCopy(fs::path live, mode_t mode)
    : live_(std::move(live)), path_(live_.string() + kSuffix), mode_(mode) {}

bool LastGoodCopy::exists() const {
    return fileExists(path_);
}

bool LastGoodCopy::take(sqlite3* db, const TableShape& shape, std::span<const unsigned char> secret,
                        bool syncFolderAfter, std::string& error) const {
    if (!db) {
        error = "the store is not open";
        return false;
    }
    auto finish = [&](sqlite3* dst, std::string& why) {
        // A live file damaged during the run must not replace a good copy.
        bool haveTable = false;
        if (checkSound(dst, shape, haveTable, why) != OpenResult::Ok) return false;
        if (!haveTable) {
            why = "the store's table is missing";
            return false;
        }
        if (!run(dst, kCopyTable, why)) return false;
        sqlite3_stmt* s = nullptr;
        const char* sql = secret.empty()
                              ? "INSERT INTO lastgood (name, value) VALUES ('taken', ?1)"
                              : "INSERT INTO lastgood (name, value) VALUES ('taken', ?1), ('secret', ?2)";
        if (sqlite3_prepare_v2(dst, sql, -1, &s, nullptr) != SQLITE_OK) {
            why = sqlite3_errmsg(dst);
            return false;
        }
        sqlite3_bind_int64(s, 1, int64_t(std::time(nullptr)));
        if (!secret.empty()) sqlite3_bind_blob(s, 2, secret.data(), int(secret.size()), SQLITE_STATIC);
        int rc = sqlite3_step(s);
        sqlite3_finalize(s);
        if (rc != SQLITE_DONE) why = sqlite3_errmsg(dst);
        return rc == SQLITE_DONE;
    };
    // The copy holds the secret too: only this user may read it.
    return copyInto(db, path_, 0600, finish, syncFolderAfter, error);
}

std::optional<LastGoodCopy::Contents> LastGoodCopy::inspect(const TableShape& shape, const Verify& verify,
                                                            std::string& why) const {
    if (!exists()) {
        why = "there is no last good copy";
        return std::nullopt;
    }
    std::string problem;
    sqlite3* db = openCopy(path_, problem);
    std::optional<Contents> out;
    bool haveTable = false;
    if (db && checkSound(db, shape, haveTable, problem) == OpenResult::Ok) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name, value FROM lastgood", -1, &s, nullptr) != SQLITE_OK) {
            problem = "it holds no time of taking";
        } else {
            Contents c;
            bool haveTime = false;
            while (sqlite3_step(s) == SQLITE_ROW) {
                const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
                if (name == "taken") {
                    c.takenAt = sqlite3_column_int64(s, 1);
                    haveTime = true;
                } else if (name == "secret") {
                    auto p = static_cast<const unsigned char*>(sqlite3_column_blob(s, 1));
                    c.secret.assign(p, p + sqlite3_column_bytes(s, 1));
                }
            }
            sqlite3_finalize(s);
            if (!haveTable || !haveTime)
                problem = "it is incomplete";
            else if (!verify || verify(db, c, problem))
                out = std::move(c);
        }
    }
    sqlite3_close(db);
    if (!out) why = "the last good copy " + path_.string() + " cannot be used (" + problem + ")";
    return out;
}

bool LastGoodCopy::restore(std::string& error) const {
    std::string why;
    sqlite3* src = openCopy(path_, why);
    if (!src) {
        error = why;
        return false;
    }
    auto finish = [](sqlite3* dst, std::string& e) {
        // The secret lives in its own file beside the live database; its bytes are wiped, not just freed.
        return run(dst, "PRAGMA secure_delete=ON; DROP TABLE lastgood", e);
    };
    bool ok = copyInto(src, live_, mode_, finish, true, error);
    sqlite3_close(src);
    return ok;
}

std::string describeValues(const std::vector<std::string>& names) {
    constexpr size_t kShown = 12;
    std::string out = std::to_string(names.size()) + (names.size() == 1 ? " value" : " values");
    if (names.empty()) return out;
    out += " (";
    for (size_t i = 0; i < names.size() && i < kShown; ++i) {
        if (i) out += ", ";
        out += names[i];
    }
    if (names.size() > kShown) out += ", ...";
    return out + ")";
}

}  // namespace engine::storage::detail
