#include "engine/storage/Database.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include "engine/core/Log.h"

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

bool exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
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

Database::OpenResult Database::tryOpen(const fs::path& path, const TableShape& shape, std::string& why) {
    close();
    journalMode_.clear();
    int rc = sqlite3_open_v2(path.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        return isDamageCode(rc) ? OpenResult::Damaged : OpenResult::Failed;
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 2000);

    // Any statement reads the header and schema first, so a file that is not a database fails here.
    auto fail = [&](int code) {
        why = sqlite3_errmsg(db_);
        return isDamageCode(code) ? OpenResult::Damaged : OpenResult::Failed;
    };
    {
        sqlite3_stmt* raw = nullptr;
        rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &raw, nullptr);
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

    // The table must be exactly the one this store makes; a missing one is made below.
    bool haveTable = false;
    {
        sqlite3_stmt* raw = nullptr;
        rc = sqlite3_prepare_v2(db_,
                                "SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1) ORDER BY cid",
                                -1, &raw, nullptr);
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
    }

    if (sqlite3_db_readonly(db_, "main") == 1) {
        log::warn("{}: {} is read-only; changes will not be saved", tag_, path.string());
    } else {
        // WAL: a commit is one append and one fsync of the log (synchronous=FULL), readers never block the
        // writer, and a write cut short by a kill is simply not in the log. Where shared memory is not
        // available SQLite keeps the rollback journal, which with synchronous=FULL is just as safe.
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
    char* err = nullptr;
    rc = sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, &err);
    sqlite3_free(err);
    if (rc != SQLITE_OK) return fail(rc);
    if (!haveTable) {
        rc = sqlite3_exec(db_, std::string(shape.createSql).c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(rc);
    }
    onDisk_ = true;
    return OpenResult::Ok;
}

void Database::open(const fs::path& path, const TableShape& shape, std::string_view tag) {
    tag_ = std::string(tag);
    path_ = path;
    std::string why;
    OpenResult r = tryOpen(path, shape, why);
    if (r == OpenResult::Damaged) {
        // Closing would checkpoint the log into the damaged file and delete it; leave both as they are.
        if (db_) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        close();
        std::string error;
        fs::path aside = moveAside(path, error);
        if (aside.empty()) {
            log::error(
                "{}: {} is damaged ({}) and could not be moved aside: {}; running on defaults, "
                "changes will not be saved",
                tag_, path.string(), why, error);
            openInMemory(shape, tag);
            return;
        }
        log::warn("{}: {} is damaged ({}); moved it to {} and starting fresh", tag_, path.string(), why,
                  aside.string());
        r = tryOpen(path, shape, why);
    }
    if (r != OpenResult::Ok) {
        log::error("{}: cannot open {}: {}; running on defaults, changes will not be saved", tag_,
                   path.string(), why);
        openInMemory(shape, tag);
    }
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

fs::path moveAside(const fs::path& file, std::string& error) {
    const std::string base = file.string() + ".damaged-" + timestampNow();
    std::string target = base;
    auto taken = [](const std::string& t) {
        if (exists(t)) return true;
        for (const char* c : kCompanions)
            if (exists(t + c)) return true;
        return false;
    };
    for (int n = 2; taken(target); ++n) target = base + "-" + std::to_string(n);

    if (std::rename(file.c_str(), target.c_str()) != 0) {
        error = std::strerror(errno);
        return {};
    }
    for (const char* c : kCompanions) {
        const std::string from = file.string() + c;
        if (!exists(from)) continue;
        if (std::rename(from.c_str(), (target + c).c_str()) != 0) {
            // A log left beside the fresh file would be played into it: better gone than applied.
            log::warn("cannot move {} aside ({}); removing it", from, std::strerror(errno));
            std::error_code ec;
            fs::remove(from, ec);
        }
    }
    syncFolder(file.parent_path().empty() ? fs::path(".") : file.parent_path());
    return target;
}

void syncFolder(const fs::path& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace engine::storage::detail
