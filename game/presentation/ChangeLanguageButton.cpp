/*
 * Counts calls and shows the language panel when the count reaches the set number, then counts
 * from zero again.
 */
#include "game/presentation/ChangeLanguageButton.h"

#include "engine/core/Log.h"

namespace game {

TUMBRELIX_DESCRIBE(ChangeLanguageButton) {
    t.field("clickCountToOpenPanel", &ChangeLanguageButton::clickCountToOpenPanel);
    t.field("languagePanelView", &ChangeLanguageButton::languagePanelView);
    t.method("OnShowChangeLanguage", &ChangeLanguageButton::OnShowChangeLanguage);
}

void ChangeLanguageButton::OnShowChangeLanguage() {
    _clickCount += 1;
    engine::log::info("ClickCount: {} - To Open Panel: {}", _clickCount, clickCountToOpenPanel);
    // At 3 every third call opens the panel; at 1 or below every call does. The count restarts
    // even when no panel is set.
    if (_clickCount >= clickCountToOpenPanel) {
        engine::log::info("Opening panel");
        _clickCount = 0;
        if (languagePanelView) languagePanelView->show();
    }
}

}  // namespace game
