// The language the device is set to, read from the locale environment as POSIX ranks it: the
// first of LC_ALL, LC_MESSAGES and LANG that is set and not empty. Named as the translations name
// their languages ("German" for de_DE.UTF-8).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The language of a locale such as "de_DE.UTF-8", "pt_BR", "fr" or "ru_RU.KOI8-R@euro"; empty for a
// locale of no language we translate to ("C", "POSIX", "ja_JP", "").
std::string languageOfLocale(std::string_view locale);
// The device's locale, or empty when none is set.
std::string deviceLocale();

}  // namespace platform
