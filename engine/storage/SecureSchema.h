// The tables of secure.db, shared by the protected store's reading and its opening. Internal to
// engine/storage.
#pragma once

#include "engine/storage/Database.h"

namespace engine::storage::detail::secure_schema {

inline constexpr const char* kTag = "secure";

inline constexpr Column kColumns[] = {
    {"id", "BLOB", true, 1},
    {"name", "BLOB", true, 0},
    {"value", "BLOB", true, 0},
};
inline constexpr TableShape kShape{"secure", kColumns,
                                   "CREATE TABLE secure (id BLOB NOT NULL PRIMARY KEY, name BLOB NOT NULL, "
                                   "value BLOB NOT NULL) WITHOUT ROWID"};

// The check value of the key ("check"), which tells a changed key file from an empty store.
inline constexpr const char* kMetaTable =
    "CREATE TABLE IF NOT EXISTS secure_meta (name TEXT NOT NULL PRIMARY KEY, value BLOB NOT NULL) WITHOUT "
    "ROWID";

}  // namespace engine::storage::detail::secure_schema
