// In a browser the stores' folder lives in memory and is kept in the page's IndexedDB: what a
// commit writes reaches it only when the page copies the folder over, which it is asked to do here
// after each commit (the page also copies when it is hidden or closed). Elsewhere these do nothing.
#pragma once

struct sqlite3;

namespace engine::storage::detail {

// Has every commit of `db` from now on ask the page to copy the stores' folder over.
void keepCommitsInBrowserStorage(sqlite3* db);

}  // namespace engine::storage::detail
