/*
 * Shows or hides the badge on each update to match the player's armed ability and, while it shows,
 * writes the icon and the shots left.
 */
#include "game/abilities/AbilityBadge.h"

#include <string>

#include "engine/core/GameObject.h"
#include "game/stage/ButtonCanvas.h"

namespace game {

TUMBRELIX_DESCRIBE(AbilityBadge) {
    t.field("badge", &AbilityBadge::badge);
    t.field("icon", &AbilityBadge::icon);
    t.field("shotsText", &AbilityBadge::shotsText);
}

void AbilityBadge::update() {
    // Without a player there is no ability to read, and the badge is hidden.
    const ArmedAbility* armed = ButtonCanvas::player ? &ButtonCanvas::player->currentAbility : nullptr;
    const bool show = armed && armed->armed() && ButtonCanvas::initialized;
    if (badge && badge->activeSelf() != show) badge->setActive(show);
    if (!show) return;
    if (icon && armed->record()->Icon) icon->sprite = armed->record()->Icon->name();
    if (shotsText) shotsText->text = "\u00d7" + std::to_string(armed->shotsLeft());
}

}  // namespace game
