/*
 * Keeps the badge in step with the cannon's armed ability by checking it on every update.
 */
#include "game/cannon/AbilityBadge.h"

#include <string>

#include "engine/core/GameObject.h"
#include "game/cannon/CannonController.h"
#include "game/shared/StageState.h"

namespace game {

TUMBRELIX_DESCRIBE(AbilityBadge) {
    t.field("badge", &AbilityBadge::badge);
    t.field("icon", &AbilityBadge::icon);
    t.field("shotsText", &AbilityBadge::shotsText);
}

void AbilityBadge::update() {
    const ArmedAbility* armed = StageState::player ? &StageState::player->currentAbility : nullptr;
    const bool show = armed && armed->armed() && StageState::initialized;
    // Switched only on a change, and before the early return, so the badge also goes dark when the
    // ability runs out.
    if (badge && badge->activeSelf() != show) badge->setActive(show);
    if (!show) return;
    // An ability without an icon leaves the previous sprite in place.
    if (icon && armed->record()->Icon) icon->sprite = armed->record()->Icon->name();
    if (shotsText) shotsText->text = "\u00d7" + std::to_string(armed->shotsLeft());
}

}  // namespace game
