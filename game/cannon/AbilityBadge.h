// The heads-up display's sign of an armed ability: its icon and the shots it has left, shown only
// while the cannon is armed.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"

namespace game {

class AbilityBadge : public engine::Component {
    TUMBRELIX_COMPONENT(AbilityBadge)
  public:
    engine::ObjectRef badge;  // switched on while armed
    engine::Ref<engine::ui::Image> icon;
    engine::Ref<engine::ui::Text> shotsText;

    void update() override;
};

}  // namespace game
