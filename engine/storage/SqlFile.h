// A small SQLite database file of a program's own (beside the preferences stores), for data that
// is a table rather than a handful of keys: statements with bound parameters and their rows.
//
//   engine::storage::SqlFile db;
//   if (!db.open(dir / "things.db", "things", error)) ...;
//   db.run("INSERT INTO t(a, b) VALUES(?, ?)", {int64_t(3), std::string("x")}, error);
//   auto rows = db.query("SELECT a, b FROM t ORDER BY a", {}, error);
//
// A file SQLite reads as damaged is moved aside (<name>.damaged-<date-time>) with a warning and a
// new one is made; a file that can be read but not written is copied into memory with a warning
// (what changes stays there); a file that cannot be opened leaves the object closed. Every error
// names the file. One thread at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;

namespace engine::storage {

using SqlValue = std::variant<std::nullptr_t, int64_t, double, std::string>;
using SqlRow = std::vector<SqlValue>;

class SqlFile {
  public:
    SqlFile() = default;
    SqlFile(const SqlFile&) = delete;
    SqlFile& operator=(const SqlFile&) = delete;
    ~SqlFile();

    // Opens (or makes) the file; `tag` starts its log lines. False with the reason on failure.
    bool open(const std::filesystem::path& path, std::string_view tag, std::string& error);
    // An in-memory database, gone when closed.
    bool openInMemory(std::string_view tag, std::string& error);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    // How errors name the database: its path, or the tag of one in memory.
    const std::string& shownAs() const { return shownAs_; }

    // Runs statements that return no rows; with parameters, one statement.
    bool run(std::string_view sql, const std::vector<SqlValue>& params, std::string& error);
    bool run(std::string_view sql, std::string& error) { return run(sql, {}, error); }
    // Runs one statement and returns its rows (integers as int64_t, reals as double, text as string).
    std::optional<std::vector<SqlRow>> query(std::string_view sql, const std::vector<SqlValue>& params,
                                             std::string& error);

    // A column of a row as a number or a text, with a default for another type.
    static int64_t integer(const SqlValue& v, int64_t def = 0);
    static std::string text(const SqlValue& v, std::string def = {});

  private:
    bool step(std::string_view sql, const std::vector<SqlValue>& params, std::vector<SqlRow>* rows,
              std::string& error);
    bool tryOpen(const std::filesystem::path& path, std::string& error, bool& damaged);
    // Replaces the open, read-only file by a copy of it in memory.
    bool copyIntoMemory(std::string& error);

    sqlite3* db_ = nullptr;
    std::string tag_;
    std::string shownAs_;
};

}  // namespace engine::storage
