// Reading ability records and the list of them from assets/abilities/ under the asset root. Each
// file is read once per asset root and then shared. Errors name the file, the record and the field:
//   "abilities/HeavyBall.json: object 'HeavyBall': field 'Uses': expected a whole number ..."
#pragma once

#include <string>

#include "engine/core/Reflect.h"
#include "game/abilities/AllGameplayAbilities.h"

namespace game::abilities {

// The record assets/abilities/<name>.json. Throws engine::LoadError.
AbilityRef loadAbility(const std::string& name);
// The list assets/abilities/<name>.json with every record it names. Throws engine::LoadError.
AbilityListRef loadAbilityList(const std::string& name);

// The same for play code: null, with `error` saying why, instead of throwing.
AbilityRef findAbility(const std::string& name, std::string& error);
AbilityListRef findAbilityList(const std::string& name, std::string& error);

// Reads a record from its JSON; `shownAs` is how messages name the file. Throws engine::LoadError.
Ability parseAbility(const std::string& assetName, const engine::Json& j, const std::string& shownAs);

// Forgets the records read so far (a test that rewrites a file).
void clearCache();

}  // namespace game::abilities
