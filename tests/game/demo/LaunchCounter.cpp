/*
 * Adds one to the launch count in the plain store at start. After that, a new highest turn count
 * in this run reaches the secure store if it beats the saved one.
 */
#include "tests/game/demo/LaunchCounter.h"

#include "engine/core/Log.h"
#include "engine/storage/Stores.h"

namespace game {

TUMBRELIX_DESCRIBE(LaunchCounter) {
    t.field("spinner", &LaunchCounter::spinner);
    t.field("launches", &LaunchCounter::launches);
}

void LaunchCounter::start() {
    auto& plain = engine::storage::stores().plain();
    launches = plain.getInt("DemoLaunches", 0) + 1;
    plain.setInt("DemoLaunches", launches);
    engine::log::info("demo launch {}", launches);
    best_ = 0;
    engine::storage::stores().secure().setBool("DemoPlayed", true);
}

void LaunchCounter::update() {
    if (!spinner || spinner->turns <= best_) return;
    // Raised before the store is read, so frames without a new high skip the store.
    best_ = spinner->turns;
    auto& secure = engine::storage::stores().secure();
    if (best_ > secure.getInt("DemoBestTurns", 0)) secure.setInt("DemoBestTurns", best_);
}

}  // namespace game
