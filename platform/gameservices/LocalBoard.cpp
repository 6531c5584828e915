/*
 * Keeps scores in an SQLite table with one row per board and player, and reads them back as ranked
 * pages. The constructor makes the table ready, in the file or else in memory, before the other
 * methods use it. post and rename log a failure and return false, while page returns whatever it
 * could read. Its two queries must order ties alike, or the list and the player's own place would
 * disagree.
 */
#include "platform/gameservices/LocalBoard.h"

#include "engine/core/Log.h"

namespace platform {

using engine::storage::SqlFile;
using engine::storage::SqlValue;

namespace {
// The primary key is what the ON CONFLICT clause in post relies on. IF NOT EXISTS leaves a table
// that is already there untouched, whatever its columns, which is why hasOurColumns runs
// afterwards.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS scores(board TEXT NOT NULL, player TEXT NOT NULL, name TEXT NOT NULL, "
    "score INTEGER NOT NULL, PRIMARY KEY(board, player));";

// A table of that name from something else would fail every statement later with a message about
// a column; say at once what is wrong with the file instead.
bool hasOurColumns(SqlFile& db, std::string& error) {
    // Only the presence of the four columns is checked; further columns, types and the key are not
    // looked at.
    auto rows = db.query("SELECT name FROM pragma_table_info('scores')", {}, error);
    if (!rows) return false;
    for (const char* column : {"board", "player", "name", "score"}) {
        bool found = false;
        for (auto& r : *rows) found = found || SqlFile::text(r[0]) == column;
        if (!found) {
            error = db.shownAs() + ": its table 'scores' has no column '" + column +
                    "', so it is not a leaderboard of this game (move it away to start a new one)";
            return false;
        }
    }
    return true;
}
}  // namespace

LocalBoard::LocalBoard(const std::filesystem::path& dataDir) {
    std::string error;
    // The chain stops at the first step that fails, so `error` holds that step's message for the
    // warning.
    if (!db_.open(dataDir / kFileName, "leaderboard", error) || !db_.run(kSchema, error) ||
        !hasOurColumns(db_, error) ||
        // The board only mirrors what the stores keep (the best score is posted again at every start),
        // so a commit need only survive a kill: no sync of its own.
        !db_.run("PRAGMA synchronous=NORMAL", error)) {
        engine::log::warn("local leaderboard: {}; this run keeps its scores in memory", error);
        std::string memError;
        // The memory database starts empty, so the table has to be made again.
        if (!db_.openInMemory("leaderboard", memError) || !db_.run(kSchema, memError))
            engine::log::error("local leaderboard: {}", memError);
    }
}

bool LocalBoard::post(const std::string& board, const std::string& playerId, const std::string& name,
                      int64_t score) {
    std::string error;
    // `excluded` is the row that was to be inserted. With 500 stored, posting 300 under a new name
    // keeps 500 and changes the name; posting 700 stores 700.
    const bool ok = db_.run(
        "INSERT INTO scores(board, player, name, score) VALUES(?, ?, ?, ?) ON CONFLICT(board, player) "
        "DO UPDATE SET name = excluded.name, score = max(score, excluded.score)",
        {board, playerId, name, score}, error);
    if (!ok) engine::log::warn("local leaderboard: {}", error);
    return ok;
}

bool LocalBoard::rename(const std::string& playerId, const std::string& name) {
    std::string error;
    // No board is named, so the player's rows on all boards take the new name.
    const bool ok = db_.run("UPDATE scores SET name = ? WHERE player = ?", {name, playerId}, error);
    if (!ok) engine::log::warn("local leaderboard: {}", error);
    return ok;
}

BoardPage LocalBoard::page(const std::string& board, const std::string& playerId, int limit) {
    BoardPage page;
    std::string error;
    // Ranks are counted from the row order, so equal scores still get different ranks, the lower
    // player id first.
    auto rows = db_.query(
        "SELECT player, name, score FROM scores WHERE board = ? ORDER BY score DESC, player "
        "LIMIT ?",
        {board, int64_t(limit)}, error);
    if (rows) {
        int64_t rank = 0;
        for (auto& r : *rows)
            page.top.push_back({++rank, SqlFile::text(r[0]), SqlFile::text(r[1]), SqlFile::integer(r[2])});
    }
    // The rank is the number of rows ahead, plus one. With a at 900 and b and c at 700, c has two
    // rows ahead and gets rank 3, the same as in the list above. It works for a player beyond
    // `limit` as well.
    auto own = db_.query(
        "SELECT s.player, s.name, s.score, (SELECT count(*) FROM scores o WHERE o.board = s.board AND "
        "(o.score > s.score OR (o.score = s.score AND o.player < s.player))) + 1 FROM scores s "
        "WHERE s.board = ? AND s.player = ?",
        {board, playerId}, error);
    // No row is not a failure: the player has no score on this board, and page.own stays unset.
    if (own && !own->empty()) {
        auto& r = own->front();
        page.own = BoardEntry{SqlFile::integer(r[3]), SqlFile::text(r[0]), SqlFile::text(r[1]),
                              SqlFile::integer(r[2])};
    }
    if (!rows || !own) engine::log::warn("local leaderboard: {}", error);
    return page;
}

}  // namespace platform
