// Opens the language panel only after its button has been pressed a number of times, so the
// panel stays out of casual reach. Presses need not follow each other quickly; the count starts
// again when the panel opens or the scene is loaded anew.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/ui/AnimatedView.h"

namespace game {

class ChangeLanguageButton : public engine::Component {
    TUMBRELIX_COMPONENT(ChangeLanguageButton)
  public:
    int clickCountToOpenPanel = 3;
    engine::Ref<engine::ui::AnimatedView> languagePanelView;

    void OnShowChangeLanguage();
    int clickCount() const { return _clickCount; }

  private:
    int _clickCount = 0;
};

}  // namespace game
