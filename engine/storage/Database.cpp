#include "engine/storage/Database.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/storage/BrowserStorage.h"
#include "engine/storage/KillAtWrite.h"

namespace engine::storage::detail {
namespace fs = std::filesystem;

namespace {

bool isDamageCode(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string text(sqlite3_stmt* s, int column) {
    const unsigned char* p = sqlite3_column_text(s, column);
    return p ? std::string(reinterpret_cast<const char*>(p), size_t(sqlite3_column_bytes(s, column))) : "";
}

bool present(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// SQLite reads an empty file as a new database. The game never leaves one behind (the header is written as
// the file is made), so an empty file is one that lost its content.
bool isEmptyFile(const fs::path& p) {
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return false;
    auto size = fs::file_size(p, ec);
    return !ec && size == 0;
}

constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

}  // namespace

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        if (stmt_) sqlite3_finalize(stmt_);
        stmt_ = other.stmt_;
        other.stmt_ = nullptr;
    }
    return *this;
}

Statement::~Statement() {
    if (stmt_) sqlite3_finalize(stmt_);
}

StatementUse::~StatementUse() {
    if (stmt_) {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
}

Database::~Database() {
    close();
}

void Database::close() {
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
    onDisk_ = false;
}

void Database::closeLeavingFiles() {
    if (db_) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    close();
}

OpenResult checkSound(sqlite3* db, const TableShape& shape, bool& haveTable, std::string& why) {
    auto fail = [&](int code) {
        why = sqlite3_errmsg(db);
        return isDamageCode(code) ? OpenResult::Damaged : OpenResult::Failed;
    };
    // Any statement reads the header and schema first, so a file that is not a database fails here.
    {
        sqlite3_stmt* raw = nullptr;
        int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &raw, nullptr);
        if (rc != SQLITE_OK) return fail(rc);
        Statement check(raw);
        std::vector<std::string> problems;
        while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
            std::string line = text(raw, 0);
            if (line != "ok") problems.push_back(std::move(line));
        }
        if (rc != SQLITE_DONE) return fail(rc);
        if (!problems.empty()) {
            why = "quick_check: " + problems.front();
            return OpenResult::Damaged;
        }
    }
    // The table must be exactly the one this store makes; a missing one is made by the caller.
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(
        db, "SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1) ORDER BY cid", -1, &raw, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    Statement info(raw);
    sqlite3_bind_text(raw, 1, shape.name.data(), int(shape.name.size()), SQLITE_STATIC);
    size_t n = 0;
    bool matches = true;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        if (n < shape.columns.size()) {
            const Column& want = shape.columns[n];
            matches = matches && text(raw, 0) == want.name && text(raw, 1) == want.type &&
                      (sqlite3_column_int(raw, 2) != 0) == want.notNull &&
                      sqlite3_column_int(raw, 3) == want.primaryKey;
        }
        ++n;
    }
    if (rc != SQLITE_DONE) return fail(rc);
    haveTable = n > 0;
    if (haveTable && (!matches || n != shape.columns.size())) {
        why = "table '" + std::string(shape.name) + "' has the wrong shape";
        return OpenResult::Damaged;
    }
    return OpenResult::Ok;
}

OpenResult Database::tryOpen(const fs::path& path, const TableShape& shape, std::string& why) {
    close();
    journalMode_.clear();
    made_ = false;
    if (isEmptyFile(path)) {
        why = "the file is empty (0 bytes)";
        return OpenResult::Damaged;
    }
    // A file made by this open holds nothing yet that a power cut could take: it is set up unsynced. A
    // file cut short that way reads as damaged at the next start and is started again, losing nothing.
    const bool fresh = !present(path);
    int rc = sqlite3_open_v2(path.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        return isDamageCode(rc) ? OpenResult::Damaged : OpenResult::Failed;
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 2000);

    auto fail = [&](int code) {
        why = sqlite3_errmsg(db_);
        return isDamageCode(code) ? OpenResult::Damaged : OpenResult::Failed;
    };
    bool haveTable = false;
    if (OpenResult r = checkSound(db_, shape, haveTable, why); r != OpenResult::Ok) return r;

    if (sqlite3_db_readonly(db_, "main") == 1) {
        why = "the file is read-only";
        return OpenResult::Failed;
    }
    // WAL: a commit is one append to the log, readers never block the writer, and a write cut short by a
    // kill is simply not in the log. With synchronous=NORMAL a commit is not synced: it survives a kill
    // (the operating system has it) but not a power cut until the store is made durable (a level won, a
    // clean exit; see SideConnection), which syncs off the game's thread. The log is folded into the file
    // only then, never by a commit midway through play. Where shared memory is not available SQLite keeps
    // the rollback journal, with synchronous=FULL, syncing every commit.
    char* err = nullptr;
    if (fresh) {
        rc = sqlite3_exec(db_, "PRAGMA synchronous=OFF", nullptr, nullptr, &err);
        sqlite3_free(err);
        if (rc != SQLITE_OK) return fail(rc);
    }
    {
        sqlite3_stmt* raw = nullptr;
        rc = sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &raw, nullptr);
        if (rc != SQLITE_OK) return fail(rc);
        Statement mode(raw);
        rc = sqlite3_step(raw);
        if (rc == SQLITE_ROW)
            journalMode_ = text(raw, 0);
        else if (rc != SQLITE_DONE)
            return fail(rc);
    }
    if (!haveTable) {
        rc = sqlite3_exec(db_, std::string(shape.createSql).c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(rc);
    }
    rc = sqlite3_exec(db_,
                      journalMode_ == "wal" ? "PRAGMA synchronous=NORMAL; PRAGMA wal_autocheckpoint=0"
                                            : "PRAGMA synchronous=FULL",
                      nullptr, nullptr, &err);
    sqlite3_free(err);
    if (rc != SQLITE_OK) return fail(rc);
    keepCommitsInBrowserStorage(db_);
    onDisk_ = true;
    made_ = fresh;
    return OpenResult::Ok;
}

OpenResult Database::openFile(const fs::path& path, const TableShape& shape, std::string_view tag,
                              std::string& why) {
    tag_ = std::string(tag);
    path_ = path;
    OpenResult r = tryOpen(path, shape, why);
    if (r != OpenResult::Ok) {
        // Closing would fold the log into a damaged file and delete it; leave both as they are.
        closeLeavingFiles();
    }
    return r;
}

OpenResult Database::loadIntoMemory(const fs::path& path, const TableShape& shape, std::string_view tag,
                                    std::string& why) {
    close();
    tag_ = std::string(tag);
    path_ = path;
    if (isEmptyFile(path)) {
        why = "the file is empty (0 bytes)";
        return OpenResult::Damaged;
    }
    // A plain read-only open sees what the log holds too; where the log's shared memory cannot be made
    // (a folder that cannot be written) only an immutable open reads the file, as the last checkpoint left
    // it.
    const std::string uris[] = {fileUri(path) + "?mode=ro", fileUri(path) + "?immutable=1"};
    OpenResult r = OpenResult::Failed;
    for (const std::string& uri : uris) {
        sqlite3* src = nullptr;
        int rc = sqlite3_open_v2(uri.c_str(), &src,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
        bool haveTable = false;
        if (rc != SQLITE_OK) {
            why = src ? sqlite3_errmsg(src) : sqlite3_errstr(rc);
            r = isDamageCode(rc) ? OpenResult::Damaged : OpenResult::Failed;
        } else {
            r = checkSound(src, shape, haveTable, why);
        }
        if (r == OpenResult::Ok) {
            openInMemory(shape, tag);
            sqlite3_backup* b = db_ ? sqlite3_backup_init(db_, "main", src, "main") : nullptr;
            rc = b ? sqlite3_backup_step(b, -1) : SQLITE_NOMEM;
            if (b) sqlite3_backup_finish(b);
            if (rc != SQLITE_DONE) {
                why = db_ ? sqlite3_errmsg(db_) : "no in-memory database";
                r = isDamageCode(rc) ? OpenResult::Damaged : OpenResult::Failed;
                close();
            } else if (!haveTable) {
                sqlite3_exec(db_, std::string(shape.createSql).c_str(), nullptr, nullptr, nullptr);
            }
        }
        sqlite3_close_v2(src);
        if (r != OpenResult::Failed) break;
    }
    if (r == OpenResult::Ok) journalMode_ = "memory";
    onDisk_ = false;
    return r;
}

void Database::openInMemory(const TableShape& shape, std::string_view tag) {
    close();
    tag_ = std::string(tag);
    journalMode_ = "memory";
    if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK ||
        sqlite3_exec(db_, std::string(shape.createSql).c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        log::error("{}: cannot make an in-memory database: {}", tag_, lastError());
        close();
    }
    onDisk_ = false;
}

bool Database::exec(std::string_view sql, std::string& why) {
    if (!db_) {
        why = "no database";
        return false;
    }
    char* err = nullptr;
    int rc = sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) why = err ? err : sqlite3_errstr(rc);
    sqlite3_free(err);
    return rc == SQLITE_OK;
}

Transaction::Transaction(Database& db, std::string& why) : db_(db) {
    open_ = db_.exec("BEGIN IMMEDIATE", why);
}

Transaction::~Transaction() {
    // A failed commit may have ended the transaction already.
    if (!open_ || !db_.handle() || sqlite3_get_autocommit(db_.handle())) return;
    std::string why;
    if (!db_.exec("ROLLBACK", why)) log::error("storage: cannot roll back a set of changes: {}", why);
}

bool Transaction::commit(std::string& why) {
    if (!open_) {
        why = "the changes were not begun";
        return false;
    }
    beforeWrite();
    if (!db_.exec("COMMIT", why)) return false;  // the destructor rolls back what is still open
    open_ = false;
    return true;
}

Statement Database::prepare(std::string_view sql) {
    if (!db_) return {};
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v3(db_, sql.data(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &raw, nullptr) !=
        SQLITE_OK) {
        log::error("{}: cannot prepare a statement: {}", tag_, lastError());
        return {};
    }
    return Statement(raw);
}

std::string Database::lastError() const {
    return db_ ? sqlite3_errmsg(db_) : "no database";
}

std::string_view keyProblem(std::string_view key) {
    if (key.empty()) return "the key name is empty";
    if (key.size() > kMaxKeyBytes) return "the key name is too long";
    if (key.find('\0') != std::string_view::npos) return "the key name holds a NUL byte";
    return {};
}

std::string timestampNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
    return buf;
}

std::string localTimeText(int64_t unixSeconds) {
    std::time_t t = std::time_t(unixSeconds);
    std::tm local{};
    localtime_r(&t, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
    return buf;
}

bool fileExists(const fs::path& p) {
    return present(p);
}

std::vector<fs::path> moveAside(std::span<const fs::path> files, std::string& error) {
    const std::string suffix = ".damaged-" + timestampNow();
    auto taken = [&](const std::string& s) {
        for (const fs::path& f : files) {
            const std::string t = f.string() + s;
            if (present(t)) return true;
            for (const char* c : kCompanions)
                if (present(t + c)) return true;
        }
        return false;
    };
    std::string chosen = suffix;
    for (int n = 2; taken(chosen); ++n) chosen = suffix + "-" + std::to_string(n);

    std::vector<fs::path> moved;
    for (const fs::path& file : files) {
        if (!present(file)) continue;
        const std::string target = file.string() + chosen;
        if (std::rename(file.c_str(), target.c_str()) != 0) {
            error = std::strerror(errno);
            return {};
        }
        moved.push_back(target);
        for (const char* c : kCompanions) {
            const std::string from = file.string() + c;
            if (!present(from)) continue;
            if (std::rename(from.c_str(), (target + c).c_str()) != 0) {
                // A log left beside the fresh file would be played into it: better gone than applied.
                log::warn("cannot move {} aside ({}); removing it", from, std::strerror(errno));
                std::error_code ec;
                fs::remove(from, ec);
            }
        }
    }
    if (!files.empty()) syncFolder(files[0].parent_path().empty() ? fs::path(".") : files[0].parent_path());
    return moved;
}

fs::path moveAside(const fs::path& file, std::string& error) {
    auto moved = moveAside(std::span<const fs::path>(&file, 1), error);
    if (moved.empty() && error.empty()) error = "the file is not there";
    return moved.empty() ? fs::path() : moved.front();
}

std::string fileUri(const fs::path& path) {
    std::error_code ec;
    fs::path abs = fs::absolute(path, ec);
    if (ec) abs = path;
    std::string out = "file:";
    for (unsigned char c : abs.string()) {
        if (c == '%' || c == '?' || c == '#' || c < 0x20 || c >= 0x7f) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out;
}

bool syncFile(const fs::path& file, std::string& error) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    bool ok = ::fsync(fd) == 0;
    if (!ok) error = std::strerror(errno);
    ::close(fd);
    return ok;
}

void syncFolder(const fs::path& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace engine::storage::detail
