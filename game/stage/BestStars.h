// The best stars the player has earned on each level, kept in the protected store as
// "LevelStars<level>" (LevelStars1, LevelStars2, ...), 1 to 3; absent for a level never won.
#pragma once

#include <string>

#include "engine/storage/ProtectedStore.h"

namespace game::bestStars {

std::string keyOf(int level);
// 0 for a level never won; a stored value past 0..3 is brought into it (the store warns).
int of(int level);
// Adds the level's stars to a commit when they beat the best kept; a worse run lowers nothing.
void keepIfBetter(engine::storage::ProtectedStore::Changes& changes, int level, int stars);

}  // namespace game::bestStars
