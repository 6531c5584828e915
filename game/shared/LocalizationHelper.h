// The one way the game fills a number into a translated text.
#pragma once

#include <string>

namespace game {

class LocalizationHelper {
  public:
    // The translation of `key` in the current language with `value` put at the "{[param]}" marks;
    // a value that is itself a term is translated too.
    static std::string LocalizeParameterizedString(const std::string& key, const std::string& param,
                                                   const std::string& value);
};

}  // namespace game
