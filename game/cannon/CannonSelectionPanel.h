// The cannon screen's panel: shows the player's score as the localized balance.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Text.h"

namespace game {

class CannonSelectionPanel : public engine::Component {
    TUMBRELIX_COMPONENT(CannonSelectionPanel)
  public:
    engine::Ref<engine::ui::Text> scoreText;

    void SetBalanceText();
};

}  // namespace game
