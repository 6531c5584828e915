#include "game/cannon/CannonSelectionPanel.h"

#include <string>

#include "game/presentation/LocalizationHelper.h"
#include "game/stage/ButtonCanvas.h"

namespace game {

TUMBRELIX_DESCRIBE(CannonSelectionPanel) {
    t.field("scoreText", &CannonSelectionPanel::scoreText);
    t.method("SetBalanceText", &CannonSelectionPanel::SetBalanceText);
}

void CannonSelectionPanel::SetBalanceText() {
    if (!scoreText) return;
    scoreText->text = LocalizationHelper::LocalizeParameterizedString(
        "Balance", "score", std::to_string(int(ButtonCanvas::score)));
}

}  // namespace game
