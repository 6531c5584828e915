#include "engine/storage/SideConnection.h"

#include <sqlite3.h>

#include "engine/storage/Database.h"

namespace engine::storage::detail {

namespace {
bool runSql(sqlite3* db, const char* sql, std::string& why) {
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) why = err ? err : sqlite3_errstr(rc);
    sqlite3_free(err);
    return rc == SQLITE_OK;
}
}  // namespace

SideConnection::SideConnection(const std::filesystem::path& path, std::string& why) : path_(path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        why = db_ ? sqlite3_errmsg(db_) : "cannot open the file";
        sqlite3_close_v2(db_);
        db_ = nullptr;
        return;
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 2000);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // This connection syncs where it means to, never on a commit of its own.
    if (!runSql(db_, "PRAGMA synchronous=NORMAL; PRAGMA wal_autocheckpoint=0", why)) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

SideConnection::~SideConnection() {
    if (db_) sqlite3_close_v2(db_);
}

bool SideConnection::makeDurable(bool moreWritesFollow, bool firstTime, std::string& why) {
    if (!db_) {
        why = "no database";
        return false;
    }
    // Read first, so that the log's restart follows the fold as closely as it can: a write of the game's
    // in between would restart the log itself, and sync its header, on the game's thread.
    sqlite3_stmt* read = nullptr;
    int version = 0;
    if (sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &read, nullptr) == SQLITE_OK &&
        sqlite3_step(read) == SQLITE_ROW)
        version = sqlite3_column_int(read, 0);
    sqlite3_finalize(read);
    const std::string restart = "PRAGMA user_version=" + std::to_string(version);

    if (firstTime && !runSql(db_, "PRAGMA synchronous=OFF", why)) return false;
    int logFrames = -1;
    int folded = -1;
    const int rc = sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_PASSIVE, &logFrames, &folded);
    const bool whole = rc == SQLITE_OK && logFrames > 0 && folded == logFrames;
    if (whole && moreWritesFollow) {
        // The user version written back unchanged stores nothing new, but it is the first write after the
        // whole log went in, which restarts the log and syncs its new header: here, not on the game's
        // thread. (Unsynced the first time: the next fold syncs the log before it puts anything on top.)
        std::string ignored;
        runSql(db_, restart.c_str(), ignored);
    }
    if (firstTime && !runSql(db_, "PRAGMA synchronous=NORMAL", why)) return false;
    if (rc != SQLITE_OK && rc != SQLITE_BUSY) {
        why = sqlite3_errmsg(db_);
        return false;
    }
    if (logFrames < 0) return true;  // a rollback journal: every commit was synced as it was made
    if (firstTime && !syncFile(path_, why)) return false;
    if (rc == SQLITE_BUSY || folded < logFrames) {
        // A reader held part of the log back; what is left of it is made safe where it is.
        const std::filesystem::path wal = path_.string() + "-wal";
        return !fileExists(wal) || syncFile(wal, why);
    }
    return true;
}

}  // namespace engine::storage::detail
