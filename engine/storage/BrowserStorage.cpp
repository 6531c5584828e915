#include "engine/storage/BrowserStorage.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <sqlite3.h>
#endif

namespace engine::storage::detail {

#ifdef __EMSCRIPTEN__

namespace {
// Runs before the commit is complete, so the page only schedules its copy (web/pre.js), which runs
// once the frame has returned to the browser; it never turns the commit into a rollback.
int onCommit(void*) {
    EM_ASM({
        if (Module["tumbrelixStoresChanged"]) Module["tumbrelixStoresChanged"]();
    });
    return 0;
}
}  // namespace

void keepCommitsInBrowserStorage(sqlite3* db) {
    sqlite3_commit_hook(db, onCommit, nullptr);
}

#else

void keepCommitsInBrowserStorage(sqlite3*) {}

#endif

}  // namespace engine::storage::detail
