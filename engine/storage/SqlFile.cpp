/*
 * Runs SQL on one SQLite connection, opened on a file or in memory, and turns bound values and
 * result rows into variants and back. Opening a file tries it first; a damaged one is moved aside
 * and a new one started, and a read-only one is replaced by a copy in memory. Statements from run
 * and query both pass through step, which needs an open connection and otherwise fails with a
 * message. Failures come back as a false or empty result with the reason in `error`, prefixed in
 * step by the name that the last open call set.
 */
#include "engine/storage/SqlFile.h"

#include <sqlite3.h>

#include "engine/core/Log.h"
#include "engine/storage/Database.h"

namespace engine::storage {

namespace {
// The low byte of an extended result code is its primary code: SQLITE_CORRUPT_INDEX is 779, and
// 779 & 0xff is 11, SQLITE_CORRUPT.
bool isDamage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}
}  // namespace

SqlFile::~SqlFile() {
    close();
}

// Can be called repeatedly, since db_ is null afterwards.
void SqlFile::close() {
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

// Expects db_ to be closed, because sqlite3_open_v2 overwrites it. On failure db_ is null again,
// so open can try a second time; `damaged` tells a broken file from one that is locked or out of
// reach.
bool SqlFile::tryOpen(const std::filesystem::path& path, std::string& error, bool& damaged) {
    damaged = false;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db_, 2000);
        // The first read of the file tells whether it is a database at all.
        char* err = nullptr;
        rc = sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA quick_check;", nullptr, nullptr, &err);
        if (rc != SQLITE_OK) error = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        if (rc == SQLITE_OK) return true;
    } else {
        // SQLite usually gives a handle even when opening fails. The message is read from it here,
        // before close() frees it.
        error = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    }
    damaged = isDamage(rc);
    close();
    return false;
}

// Swaps the file's connection for a memory copy of it. db_ is replaced only after the whole copy
// succeeded; on failure it still points at the file, and open closes it.
bool SqlFile::copyIntoMemory(std::string& error) {
    sqlite3* mem = nullptr;
    if (sqlite3_open_v2(":memory:", &mem, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
        SQLITE_OK) {
        error = mem ? sqlite3_errmsg(mem) : "out of memory";
        sqlite3_close_v2(mem);
        return false;
    }
    sqlite3_backup* b = sqlite3_backup_init(mem, "main", db_, "main");
    // -1 copies all pages in one step, so anything but SQLITE_DONE is a failure.
    const int rc = b ? sqlite3_backup_step(b, -1) : SQLITE_NOMEM;
    // Finishing comes before reading the message and closing `mem`: it releases the backup and
    // leaves its error on the destination connection.
    if (b) sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) {
        error = sqlite3_errmsg(mem);
        sqlite3_close_v2(mem);
        return false;
    }
    close();
    db_ = mem;
    return true;
}

bool SqlFile::open(const std::filesystem::path& path, std::string_view tag, std::string& error) {
    close();
    tag_ = tag;
    shownAs_ = path.string();
    bool damaged = false;
    if (tryOpen(path, error, damaged)) {
        // SQLite may open a write-protected file read-only although READWRITE was asked for, so
        // success alone does not mean that writes will work.
        if (sqlite3_db_readonly(db_, "main") != 1) return true;
        // Its rows are still worth showing; this run's changes cannot reach the file anyway.
        if (!copyIntoMemory(error)) {
            close();
            error = path.string() + " is read-only and cannot be read into memory: " + error;
            return false;
        }
        log::warn(
            "{}: {} cannot be written (the file is read-only); its rows are read into memory: changes "
            "made in this run will not be saved",
            tag_, path.string());
        return true;
    }
    // A file that is merely locked or out of reach may hold good rows, so it is left in place.
    if (!damaged) {
        error = path.string() + ": " + error;
        return false;
    }
    std::string moveError;
    auto moved = detail::moveAside(path, moveError);
    if (moved.empty()) {
        error = path.string() + " is damaged (" + error + ") and cannot be moved aside: " + moveError;
        return false;
    }
    log::warn("{}: {} was damaged ({}); moved aside as {}, starting a new one", tag_, path.string(), error,
              moved.string());
    // The second try is the last: its `damaged` result is not acted on, so there is no loop.
    if (tryOpen(path, error, damaged)) return true;
    error = path.string() + ": " + error;
    return false;
}

bool SqlFile::openInMemory(std::string_view tag, std::string& error) {
    close();
    tag_ = tag;
    shownAs_ = tag_;
    if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) ==
        SQLITE_OK)
        return true;
    error = db_ ? sqlite3_errmsg(db_) : "out of memory";
    close();
    return false;
}

bool SqlFile::step(std::string_view sql, const std::vector<SqlValue>& params, std::vector<SqlRow>* rows,
                   std::string& error) {
    if (!db_) {
        error = (shownAs_.empty() ? tag_ : shownAs_) + ": the database is not open";
        return false;
    }
    // sqlite3_exec runs several statements separated by semicolons, while the prepared path below
    // runs just the first. The string copy supplies the terminating null that a string_view may
    // lack.
    if (params.empty() && !rows) {
        char* err = nullptr;
        const int rc = sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &err);
        if (rc != SQLITE_OK) error = shownAs_ + ": " + (err ? err : sqlite3_errstr(rc));
        sqlite3_free(err);
        return rc == SQLITE_OK;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.data(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        error = shownAs_ + ": " + sqlite3_errmsg(db_);
        return false;
    }
    for (size_t i = 0; i < params.size(); ++i) {
        // SQLite numbers parameters from 1, so params[0] binds to ?1.
        const int at = int(i) + 1;
        const SqlValue& p = params[i];
        if (auto* n = std::get_if<int64_t>(&p))
            sqlite3_bind_int64(stmt, at, *n);
        else if (auto* d = std::get_if<double>(&p))
            sqlite3_bind_double(stmt, at, *d);
        else if (auto* s = std::get_if<std::string>(&p))
            sqlite3_bind_text(stmt, at, s->data(), int(s->size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(stmt, at);
    }
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        // Without `rows` the results are dropped, but stepping goes on until the statement is
        // done.
        if (!rows) continue;
        SqlRow row;
        const int n = sqlite3_column_count(stmt);
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER:
                    row.emplace_back(int64_t(sqlite3_column_int64(stmt, c)));
                    break;
                case SQLITE_FLOAT:
                    row.emplace_back(sqlite3_column_double(stmt, c));
                    break;
                case SQLITE_NULL:
                    row.emplace_back(nullptr);
                    break;
                default: {
                    // Text and blobs both end up as std::string. sqlite3_column_text is called
                    // before sqlite3_column_bytes, so the length is that of the converted text,
                    // and embedded nulls are kept.
                    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                    row.emplace_back(std::string(t ? t : "", size_t(sqlite3_column_bytes(stmt, c))));
                }
            }
        }
        rows->push_back(std::move(row));
    }
    // The message is taken before sqlite3_finalize, while it still belongs to this step.
    if (rc != SQLITE_DONE) error = shownAs_ + ": " + sqlite3_errmsg(db_);
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

bool SqlFile::run(std::string_view sql, const std::vector<SqlValue>& params, std::string& error) {
    return step(sql, params, nullptr, error);
}

// An empty vector means that the query ran and found no rows; nullopt means that it failed, and
// rows read before the failure are discarded.
std::optional<std::vector<SqlRow>> SqlFile::query(std::string_view sql, const std::vector<SqlValue>& params,
                                                  std::string& error) {
    std::vector<SqlRow> rows;
    if (!step(sql, params, &rows, error)) return std::nullopt;
    return rows;
}

// Doubles lose their fraction towards zero: 2.9 gives 2 and -2.9 gives -2. Null and text give
// `def`, even text such as "12".
int64_t SqlFile::integer(const SqlValue& v, int64_t def) {
    if (auto* n = std::get_if<int64_t>(&v)) return *n;
    if (auto* d = std::get_if<double>(&v)) return int64_t(*d);
    return def;
}

// An integer 42 gives "42"; a double or null gives `def`.
std::string SqlFile::text(const SqlValue& v, std::string def) {
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    if (auto* n = std::get_if<int64_t>(&v)) return std::to_string(*n);
    return def;
}

}  // namespace engine::storage
