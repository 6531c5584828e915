/*
 * Translates the key first and then fills the mark, so with "score" and "42" the translation's
 * "{[score]}" becomes "42".
 */
#include "game/shared/LocalizationHelper.h"

#include "platform/localization/Localization.h"

namespace game {

std::string LocalizationHelper::LocalizeParameterizedString(const std::string& key, const std::string& param,
                                                            const std::string& value) {
    auto& l = platform::Localization::instance();
    return l.applyParameters(l.translate(key), {{param, value}}, true);
}

}  // namespace game
