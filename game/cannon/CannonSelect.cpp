/*
 * Keeps the stored cannon number, the buttons' highlights and the player's cannon in step when a
 * button is pressed. A press writes the number, tells the buttons under the same parent to redraw,
 * and then refreshes the cannon controller. Messages sent upwards ask whatever holds the buttons
 * to show the balance and the chosen cannon's card.
 */
#include "game/cannon/CannonSelect.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/storage/Stores.h"
#include "game/cannon/CannonController.h"
#include "game/shared/StoredKeys.h"

namespace game {

TUMBRELIX_DESCRIBE(CannonSelect) {
    t.field("buttonSelectImage", &CannonSelect::buttonSelectImage);
    t.field("statsView", &CannonSelect::statsView);
    t.field("cannonType", &CannonSelect::cannonType).atLeast(1);
    t.field("Price", &CannonSelect::Price);
    t.field("cannonController", &CannonSelect::cannonController);
    t.method("Pushed", &CannonSelect::Pushed);
    t.method("SelectCannon", &CannonSelect::SelectCannon);
    t.method("UpdateButtonsUI", &CannonSelect::UpdateButtonsUI);
    t.method("ShowStatsView", &CannonSelect::ShowStatsView);
    t.method("CloseStatsView", &CannonSelect::CloseStatsView);
    t.method("ToggleStatsView", &CannonSelect::ToggleStatsView);
    t.method("SetScoreText", &CannonSelect::SetScoreText);
}

void CannonSelect::start() {
    if (!statsView) statsView = gameObject().getComponentInChildren<engine::ui::AnimatedView>(true);
    priceText_ = gameObject().getComponentInChildren<engine::ui::Text>(true);
    SetScoreText();
    if (priceText_) priceText_->text = std::to_string(Price);
}

void CannonSelect::onEnable() {
    SetScoreText();
    // With nothing stored the read gives 0, which matches no button as long as cannonType is 1 or
    // more, so nothing is highlighted or reported.
    if (engine::storage::stores().secure().getInt(keys::SelectedCannon, 0) != cannonType) return;
    if (buttonSelectImage) buttonSelectImage->setActive(true);
    // The screen opens on the chosen cannon's card, not on an empty one.
    gameObject().sendMessageUpwards("onCannonSelect", cannonType);
}

void CannonSelect::SetScoreText() {
    gameObject().sendMessageUpwards("SetBalanceText");
}

void CannonSelect::Pushed() {
    engine::storage::stores().secure().setInt(keys::SelectedCannon, cannonType);
    // Going through the parent reaches the sibling buttons too, so the old choice loses its
    // highlight: after a press on 3, button 2 compares 3 with 2 and hides its image.
    if (auto* parent = gameObject().parent())
        parent->broadcastMessage("UpdateButtonsUI", cannonType);
    else
        gameObject().broadcastMessage("UpdateButtonsUI", cannonType);
    // Comes last because the controller takes the cannon number from the store, written above.
    if (cannonController) cannonController->UpdateCannon();
}

void CannonSelect::SelectCannon() {
    Pushed();
}

void CannonSelect::UpdateButtonsUI(int i) {
    if (buttonSelectImage) buttonSelectImage->setActive(i == cannonType);
}

void CannonSelect::ShowStatsView() {
    if (statsView) statsView->show();
}

void CannonSelect::CloseStatsView() {
    if (statsView) statsView->hide();
}

void CannonSelect::ToggleStatsView() {
    if (!statsView) return;
    if (statsView->isVisible())
        statsView->hide();
    else
        statsView->show();
}

}  // namespace game
