// Switches the interface language; the language panel's buttons call it with a language name as
// the localization service names it ("English", "Spanish", ...). An unknown name changes nothing.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

namespace game {

class ChangeLanguage : public engine::Component {
    TUMBRELIX_COMPONENT(ChangeLanguage)
  public:
    void ChangeLanguageTo(const std::string& lang);
};

}  // namespace game
