// One button of the cannon screen: pressing it makes its cannon the chosen one at once (stored,
// highlighted, shown on the player's cannon); it also opens and closes the cannon's statistics.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/ui/AnimatedView.h"
#include "engine/ui/Text.h"

namespace game {

class CannonController;

class CannonSelect : public engine::Component {
    TUMBRELIX_COMPONENT(CannonSelect)
  public:
    engine::ObjectRef buttonSelectImage;
    engine::Ref<engine::ui::AnimatedView> statsView;  // else the first view on the button
    int cannonType = 1;
    int Price = 0;  // written on the button's label; choosing never costs anything
    engine::Ref<CannonController> cannonController;

    void start() override;
    void onEnable() override;

    void SetScoreText();
    void Pushed();
    void SelectCannon();
    void UpdateButtonsUI(int i);
    void ShowStatsView();
    void CloseStatsView();
    // The "i": opens the statistics, and closes them when they are open.
    void ToggleStatsView();

  private:
    engine::Ref<engine::ui::Text> priceText_;
};

}  // namespace game
