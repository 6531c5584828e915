/*
 * Answers the SetBalanceText message sent up by the cannon buttons, rewriting the balance label
 * from the current score.
 */
#include "game/cannon/CannonSelectionPanel.h"

#include <string>

#include "game/shared/LocalizationHelper.h"
#include "game/shared/StageState.h"

namespace game {

TUMBRELIX_DESCRIBE(CannonSelectionPanel) {
    t.field("scoreText", &CannonSelectionPanel::scoreText);
    t.method("SetBalanceText", &CannonSelectionPanel::SetBalanceText);
}

void CannonSelectionPanel::SetBalanceText() {
    if (!scoreText) return;
    // The score is cut to a whole number before it fills the "score" parameter.
    scoreText->text = LocalizationHelper::LocalizeParameterizedString("Balance", "score",
                                                                      std::to_string(int(StageState::score)));
}

}  // namespace game
