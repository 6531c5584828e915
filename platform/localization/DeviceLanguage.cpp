/*
 * Turns the process's locale environment into the language name that translations are listed
 * under: one function picks the raw locale, the other maps its code through a fixed table.
 */
#include "platform/localization/DeviceLanguage.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <utility>

namespace platform {

// "pt-BR" is cut at index 2 to "pt" and gives "Portuguese"; without a separator the whole string
// is the code.
std::string languageOfLocale(std::string_view locale) {
    // language[_territory][.codeset][@modifier]: the language is what comes before any of those.
    const std::string_view code = locale.substr(0, locale.find_first_of("_.@-"));
    std::string lower(code);
    // std::tolower is undefined for negative values, hence the unsigned char parameter.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kLanguages{{
        {"en", "English"},
        {"es", "Spanish"},
        {"fr", "French"},
        {"de", "German"},
        {"pt", "Portuguese"},
        {"ru", "Russian"},
    }};
    for (const auto& [iso, name] : kLanguages)
        if (lower == iso) return std::string(name);
    return {};
}

std::string deviceLocale() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(variable); value && *value) return value;
    return {};
}

}  // namespace platform
