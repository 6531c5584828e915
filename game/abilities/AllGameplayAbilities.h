// The list of every ability record of the game, assets/abilities/AllGameplayAbilities.json:
//
//   {"Abilities": ["Blaster", "SpreadShot", "HeavyBall", "BounceBuddy"]}
//
// Its order is a priority: the manager walks it from the first entry and takes the first record
// its roll allows.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Reflect.h"
#include "game/abilities/Ability.h"

namespace game {

struct AllGameplayAbilities {
    std::string assetName;
    std::vector<AbilityRef> Abilities;
};

using AbilityListRef = std::shared_ptr<const AllGameplayAbilities>;

}  // namespace game

namespace engine {
// A list by its asset name ("AllGameplayAbilities"), or null.
template <>
struct Codec<game::AbilityListRef> {
    static void read(const Json& j, game::AbilityListRef& v, LoadContext& c);
    static Json write(const game::AbilityListRef& v) { return v ? Json(v->assetName) : Json(nullptr); }
};
}  // namespace engine
