// The SQLite plumbing both preferences stores share: opening a file with the damage checks, moving a
// damaged file aside, and kept prepared statements. Internal to engine/storage.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace engine::storage::detail {

// One column as PRAGMA table_info reports it.
struct Column {
    std::string_view name;
    std::string_view type;
    bool notNull;
    int primaryKey;  // 1-based position in the primary key, 0 when not part of it
};

// The one table a store keeps, and the statement that creates it.
struct TableShape {
    std::string_view name;
    std::span<const Column> columns;
    std::string_view createSql;
};

// A prepared statement, kept for the life of its database and reset after every use.
class Statement {
public:
    Statement() = default;
    explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
    Statement(Statement&& other) noexcept : stmt_(other.stmt_) { other.stmt_ = nullptr; }
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    sqlite3_stmt* get() const { return stmt_; }
    explicit operator bool() const { return stmt_ != nullptr; }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Resets and clears a statement's bindings when it leaves scope, so the next use starts clean and no
// read transaction is left open.
class StatementUse {
public:
    explicit StatementUse(const Statement& s) : stmt_(s.get()) {}
    ~StatementUse();
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;
    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_;
};

class Database {
public:
    Database() = default;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    // Opens the file at path, checking that it is a sound SQLite database holding the table in the shape
    // given (the table is made when missing). A damaged file is moved aside, with a warning, and a fresh one
    // made in its place. When the file cannot be opened at all the database lives in memory for this run
    // (onDisk() is false) and the error is logged. `tag` starts every log line ("prefs", "secure").
    void open(const std::filesystem::path& path, const TableShape& shape, std::string_view tag);
    // An in-memory database with the table, for a run whose file could not be used.
    void openInMemory(const TableShape& shape, std::string_view tag);
    void close();

    bool onDisk() const { return onDisk_; }
    sqlite3* handle() const { return db_; }
    const std::filesystem::path& path() const { return path_; }
    // Which journal the file ended up with: "wal" normally, "delete" where WAL is not available.
    const std::string& journalMode() const { return journalMode_; }

    // Prepares a statement to keep; logs and returns an empty one on failure.
    Statement prepare(std::string_view sql);
    std::string lastError() const;

private:
    enum class OpenResult { Ok, Damaged, Failed };
    OpenResult tryOpen(const std::filesystem::path& path, const TableShape& shape, std::string& why);

    sqlite3* db_ = nullptr;
    bool onDisk_ = false;
    std::filesystem::path path_;
    std::string journalMode_;
    std::string tag_;
};

// Key names are 1 to kMaxKeyBytes bytes with no NUL. Returns why a name cannot be used, or an empty view.
constexpr size_t kMaxKeyBytes = 256;
std::string_view keyProblem(std::string_view key);

// Local time as YYYYmmdd-HHMMSS, for the names of files moved aside.
std::string timestampNow();

// Moves `file` (and its -wal, -shm and -journal companions when present) to <file>.damaged-<timestamp>,
// picking a name not yet taken. Returns the new path of the main file, or an empty path when it could not
// be moved (the error is in `error`). Companions keep their suffix after the new name, so the moved set can
// still be opened together.
std::filesystem::path moveAside(const std::filesystem::path& file, std::string& error);

// Calls fsync on the folder, so a file made, renamed or linked in it survives a power cut.
void syncFolder(const std::filesystem::path& dir);

}  // namespace engine::storage::detail
