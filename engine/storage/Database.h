// The SQLite plumbing both preferences stores share: opening a file with the damage checks, reading one
// into memory, moving a damaged file aside, and kept prepared statements. Internal to engine/storage.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

class Database;

// Writes made together: begun at once (BEGIN IMMEDIATE), so they are on disk all together after commit()
// or, after a failure or a kill at any moment before it ends, not at all. Rolled back unless committed.
class Transaction {
  public:
    // ok() tells whether it could begin; the reason is in `why` when not.
    Transaction(Database& db, std::string& why);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    bool ok() const { return open_; }
    bool commit(std::string& why);

  private:
    Database& db_;
    bool open_ = false;
};

enum class OpenResult { Ok, Damaged, Failed };

// Checks that an open database reads as a sound SQLite file and that its table `shape.name`, when there,
// has exactly that shape. `haveTable` tells whether it is there.
OpenResult checkSound(sqlite3* db, const TableShape& shape, bool& haveTable, std::string& why);

class Database {
  public:
    Database() = default;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    // Opens the file at path for reading and writing, checking that it is a sound SQLite database holding
    // the table in the shape given (the table is made when missing). Nothing is moved or logged: a damaged
    // file (an existing empty one included: SQLite would take it for a new database) gives Damaged, a file
    // that cannot be written or opened gives Failed, each with the reason in `why`. `tag` starts every log
    // line ("prefs", "secure").
    OpenResult openFile(const std::filesystem::path& path, const TableShape& shape, std::string_view tag,
                        std::string& why);
    // Reads the file at path into an in-memory database, for a folder the game may not write to: the
    // stored values are there for the run and changes stay in memory. Ok, Damaged or Failed as above.
    OpenResult loadIntoMemory(const std::filesystem::path& path, const TableShape& shape,
                              std::string_view tag, std::string& why);
    // An empty in-memory database with the table, for a run whose file could not be used.
    void openInMemory(const TableShape& shape, std::string_view tag);
    void close();
    // Closes without folding the log into the file, so a damaged file and its log stay as they were.
    void closeLeavingFiles();

    bool onDisk() const { return onDisk_; }
    sqlite3* handle() const { return db_; }
    const std::filesystem::path& path() const { return path_; }
    // Which journal the file ended up with: "wal" normally, "delete" where WAL is not available, "memory"
    // for an in-memory database.
    const std::string& journalMode() const { return journalMode_; }
    // True when this open made the file (set up without syncs: nothing in it is durable yet).
    bool madeByThisOpen() const { return made_; }

    // Prepares a statement to keep; logs and returns an empty one on failure.
    Statement prepare(std::string_view sql);
    // Runs statements that return no rows; false (with the reason in `why`) on failure.
    bool exec(std::string_view sql, std::string& why);
    std::string lastError() const;

  private:
    OpenResult tryOpen(const std::filesystem::path& path, const TableShape& shape, std::string& why);

    sqlite3* db_ = nullptr;
    bool onDisk_ = false;
    bool made_ = false;
    std::filesystem::path path_;
    std::string journalMode_;
    std::string tag_;
};

// Key names are 1 to kMaxKeyBytes bytes with no NUL. Returns why a name cannot be used, or an empty view.
constexpr size_t kMaxKeyBytes = 256;
std::string_view keyProblem(std::string_view key);

// Local time as YYYYmmdd-HHMMSS, for the names of files moved aside.
std::string timestampNow();
// A moment as local time, "YYYY-mm-dd HH:MM:SS", for messages.
std::string localTimeText(int64_t unixSeconds);

// Moves each of `files` that exists (with its -wal, -shm and -journal companions) to
// <file>.damaged-<timestamp>, all with the same suffix, picked so that no name is taken yet. Returns the new
// paths of the files moved, or nothing when one could not be moved (the error is in `error`; those already
// moved stay moved). Companions keep their suffix after the new name, so the moved set can still be opened
// together.
std::vector<std::filesystem::path> moveAside(std::span<const std::filesystem::path> files,
                                             std::string& error);
std::filesystem::path moveAside(const std::filesystem::path& file, std::string& error);

bool fileExists(const std::filesystem::path& p);

// A file: URI for path, with the characters that would end the path percent-encoded.
std::string fileUri(const std::filesystem::path& path);

// Calls fsync on the file; false (with the reason) when it cannot.
bool syncFile(const std::filesystem::path& file, std::string& error);
// Calls fsync on the folder, so a file made, renamed or linked in it survives a power cut.
void syncFolder(const std::filesystem::path& dir);

}  // namespace engine::storage::detail
