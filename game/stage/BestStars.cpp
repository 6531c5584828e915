#include "game/stage/BestStars.h"

#include "engine/storage/Stores.h"
#include "game/stage/Stars.h"

namespace game::bestStars {

using engine::storage::stores;

std::string keyOf(int level) {
    return "LevelStars" + std::to_string(level);
}

int of(int level) {
    return stores().secure().getInt(keyOf(level), 0, engine::IntRange{0, stars::kMax});
}

void keepIfBetter(engine::storage::ProtectedStore::Changes& changes, int level, int stars) {
    if (stars > of(level)) changes.setInt(keyOf(level), stars);
}

}  // namespace game::bestStars
