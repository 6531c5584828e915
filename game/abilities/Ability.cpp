/*
 * Turns an ability's asset name in a data file into the shared record.
 */
#include "game/abilities/Ability.h"

#include "game/abilities/AbilityAssets.h"

namespace engine {

void Codec<game::AbilityRef>::read(const Json& j, game::AbilityRef& v, LoadContext& c) {
    if (j.is_null()) {
        v = nullptr;
        return;
    }
    if (!j.is_string()) detail::failExpected(c, "an ability asset name", j);
    try {
        v = game::abilities::loadAbility(j.get<std::string>());
    } catch (const LoadError& e) {
        // Failing through the context names the referring file as well as the fault in the record.
        c.fail("bad ability '" + j.get<std::string>() + "' (" + e.what() + ")");
    }
}

}  // namespace engine
