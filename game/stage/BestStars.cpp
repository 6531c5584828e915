/*
 * Reads a level's best stars from the secure store and raises them; keepIfBetter compares with the
 * stored value but only adds to `changes`, which the caller must commit.
 */
#include "game/stage/BestStars.h"

#include "engine/storage/Stores.h"
#include "game/shared/StoredKeys.h"
#include "game/stage/Stars.h"

namespace game::bestStars {

using engine::storage::stores;

std::string keyOf(int level) {
    return std::string(keys::LevelStars.name) + std::to_string(level);
}

int of(int level) {
    return stores().secure().getInt(keyOf(level), 0, engine::IntRange{0, stars::kMax});
}

void keepIfBetter(engine::storage::ProtectedStore::Changes& changes, int level, int stars) {
    if (stars > of(level)) changes.setInt(keyOf(level), stars);
}

}  // namespace game::bestStars
