#include "game/presentation/ChangeLanguage.h"

#include "platform/localization/Localization.h"

namespace game {

TUMBRELIX_DESCRIBE(ChangeLanguage) {
    t.method("ChangeLanguageTo", &ChangeLanguage::ChangeLanguageTo);
}

void ChangeLanguage::ChangeLanguageTo(const std::string& lang) {
    // The service refuses a name it does not know, with a warning, and keeps its language.
    platform::Localization::instance().setLanguage(lang);
}

}  // namespace game
