/*
 * Turns a JSON null or asset name into a list reference, loading the named list.
 */
#include "game/abilities/AllGameplayAbilities.h"

#include "game/abilities/AbilityAssets.h"

namespace engine {

void Codec<game::AbilityListRef>::read(const Json& j, game::AbilityListRef& v, LoadContext& c) {
    if (j.is_null()) {
        v = nullptr;
        return;
    }
    if (!j.is_string()) detail::failExpected(c, "an ability list asset name", j);
    try {
        v = game::abilities::loadAbilityList(j.get<std::string>());
    } catch (const LoadError& e) {
        // Reported again through this context, so the message also names the list.
        c.fail("bad ability list '" + j.get<std::string>() + "' (" + e.what() + ")");
    }
}

}  // namespace engine
