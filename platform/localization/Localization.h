// Translations by term and language, loaded from assets/localization/terms.json:
//   {"languages": ["English", ...], "terms": {"LEVEL": {"English": "LEVEL {[level]}", ...}, ...}}
// A parameter's place in a translation is its name between "{[" and "]}". The chosen language is
// kept across launches in a setting of its own in the plain store; until the player chooses one,
// the device's language is followed.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace platform {

class Localization {
  public:
    static constexpr const char* kLanguageSetting = "LocalizationLanguage";

    // The service the game uses; loads the game's terms on first use.
    static Localization& instance();

    // Replaces every term. Returns false with a message naming the file and the entry at fault.
    bool load(const std::filesystem::path& file, std::string& error);
    bool loaded() const { return !languages_.empty(); }

    // The language a term missing in another is shown in (when the file has it; else its first).
    static constexpr const char* kFallbackLanguage = "English";

    // The translation of `term` in the current language; a term it does not know comes back as
    // itself, with one warning per term. A term without this language shows its English text (or
    // the first language the term has), never the bare term.
    std::string translate(const std::string& term) const;
    bool hasTerm(const std::string& term) const { return terms_.count(term) > 0; }
    bool hasTranslation(const std::string& term, const std::string& language) const;
    // Every term of the file, sorted.
    std::vector<std::string> terms() const;
    // Puts each parameter's value at its "{[name]}" marks. With localizeValues, a value that is
    // itself a term is replaced by its translation.
    std::string applyParameters(const std::string& text, const std::map<std::string, std::string>& params,
                                bool localizeValues) const;

    const std::vector<std::string>& languages() const { return languages_; }
    const std::string& language() const { return current_; }
    // Sets the current language by name and keeps it for the next launch; false for an unknown one.
    bool setLanguage(const std::string& name);
    // The kept language from the plain store, if it names one of ours; without one, the device's
    // language (DeviceLanguage.h) when it is one of ours; else the current one stays.
    void restoreLanguage();

  private:
    std::vector<std::string> languages_;
    std::map<std::string, std::map<std::string, std::string>> terms_;
    std::string current_;
    mutable std::set<std::string> warned_;
};

}  // namespace platform
