/*
 * Loads a table of terms and their translations from JSON, looks texts up in the current language
 * and fills named marks in them. The shared instance loads the table and then settles the
 * language, in that order, because a language counts only if the loaded list names it. Lookups
 * fall back through other languages to the term itself, so a caller gets some text even for an
 * unknown term. A language chosen by name is kept in the plain store and read back when the
 * language is restored.
 */
#include "platform/localization/Localization.h"

#include <algorithm>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/JsonFile.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/storage/Stores.h"
#include "platform/localization/DeviceLanguage.h"

namespace platform {

namespace {
// stores() reports that it cannot be used by throwing std::logic_error; turning that into false
// lets the language code run without storage.
bool haveStores() {
    try {
        engine::storage::stores();
        return true;
    } catch (const std::logic_error&) {
        return false;
    }
}
}  // namespace

Localization& Localization::instance() {
    static Localization l;
    // Tested on every call, not just the first. After a failed load restoreLanguage() finds an
    // empty list and returns at once.
    if (!l.loaded()) {
        std::string error;
        auto file = engine::assets::root() / "localization" / "terms.json";
        if (!l.load(file, error)) engine::log::error("{}", error);
        l.restoreLanguage();
    }
    return l;
}

// Everything is read into locals and moved into the members only at the end, so a false return
// leaves the earlier languages and terms in place, with the reason in `error`.
bool Localization::load(const std::filesystem::path& file, std::string& error) {
    using Json = nlohmann::json;
    std::string shown = file.filename().string();
    std::ifstream in(file);
    if (!in) {
        error = shown + ": cannot open the file";
        return false;
    }
    in.close();
    Json doc;
    try {
        // The same reader as scenes and templates: line and column, too-deep nesting and numbers
        // too large to hold are refused rather than thrown past us.
        doc = engine::readJsonFile(file, shown);
    } catch (const engine::LoadError& e) {
        error = e.what();
        return false;
    }
    // contains() comes before each doc[...] because operator[] on a non-const object would insert
    // a missing key as null.
    if (!doc.is_object() || !doc.contains("languages") || !doc["languages"].is_array() ||
        doc["languages"].empty()) {
        error = shown + ": field 'languages': expected a list of language names";
        return false;
    }
    std::vector<std::string> langs;
    for (auto& l : doc["languages"]) {
        if (!l.is_string()) {
            error = shown + ": field 'languages': every entry must be a name";
            return false;
        }
        langs.push_back(l.get<std::string>());
    }
    if (!doc.contains("terms") || !doc["terms"].is_object()) {
        error = shown + ": field 'terms': expected an object of terms";
        return false;
    }
    std::map<std::string, std::map<std::string, std::string>> terms;
    for (auto& [term, byLang] : doc["terms"].items()) {
        if (!byLang.is_object()) {
            error = shown + ": term '" + term + "': expected translations by language";
            return false;
        }
        for (auto& [lang, text] : byLang.items()) {
            // A language must be listed under "languages" before a term may use it, so a misspelt
            // name fails the whole load.
            if (std::find(langs.begin(), langs.end(), lang) == langs.end()) {
                error = shown + ": term '" + term + "': unknown language '" + lang + "'";
                return false;
            }
            if (!text.is_string()) {
                error = shown + ": term '" + term + "': field '" + lang + "': expected a string";
                return false;
            }
            terms[term][lang] = text.get<std::string>();
        }
    }
    // Loaded all the same: the text falls back to another language, which beats the bare term.
    for (auto& [term, byLang] : terms) {
        std::string missing;
        for (auto& lang : langs)
            if (!byLang.count(lang)) missing += (missing.empty() ? "" : ", ") + lang;
        if (!missing.empty()) engine::log::warn("{}: term '{}': no translation in {}", shown, term, missing);
    }
    languages_ = std::move(langs);
    terms_ = std::move(terms);
    // A reload keeps the current language if the new list still has it, else takes the first one
    // listed. The list was checked not to be empty.
    if (std::find(languages_.begin(), languages_.end(), current_) == languages_.end())
        current_ = languages_[0];
    return true;
}

// Tries the current language, then kFallbackLanguage, then the others in the order the file lists
// them.
std::string Localization::translate(const std::string& term) const {
    auto it = terms_.find(term);
    if (it == terms_.end()) {
        // insert() reports true only the first time, so a term looked up repeatedly is logged
        // once.
        if (warned_.insert(term).second) engine::log::warn("no translation for the term '{}'", term);
        return term;
    }
    const auto& byLang = it->second;
    if (auto t = byLang.find(current_); t != byLang.end()) return t->second;
    if (auto t = byLang.find(kFallbackLanguage); t != byLang.end()) return t->second;
    for (auto& lang : languages_)
        if (auto t = byLang.find(lang); t != byLang.end()) return t->second;
    return term;  // a term with no translation at all
}

// Asks about exactly this language, without the fallbacks of translate().
bool Localization::hasTranslation(const std::string& term, const std::string& language) const {
    auto it = terms_.find(term);
    return it != terms_.end() && it->second.count(language) > 0;
}

std::vector<std::string> Localization::terms() const {
    std::vector<std::string> out;
    out.reserve(terms_.size());
    for (auto& [term, byLang] : terms_) out.push_back(term);
    return out;
}

// Replaces each {[name]} in one pass. In "Hi {[name]}!" open is 3 and close is 9, so the name is
// the 4 characters from 5, and the scan resumes at 11 with "!". Inserted values are not scanned
// again, so a mark inside a value stays as text.
std::string Localization::applyParameters(const std::string& text,
                                          const std::map<std::string, std::string>& params,
                                          bool localizeValues) const {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        size_t open = text.find("{[", i);
        if (open == std::string::npos) break;
        size_t close = text.find("]}", open + 2);
        // An opening without a closing ends the scan, and the append after the loop copies the
        // rest unchanged.
        if (close == std::string::npos) break;
        std::string name = text.substr(open + 2, close - open - 2);
        out.append(text, i, open - i);
        auto p = params.find(name);
        if (p == params.end()) {
            out.append(text, open, close + 2 - open);  // not ours: leave the mark as it stands
        } else {
            // A value is translated only if it is itself a known term; checking first keeps plain
            // values such as player names from being logged as missing.
            out += localizeValues && hasTerm(p->second) ? translate(p->second) : p->second;
        }
        i = close + 2;
    }
    out.append(text, i, std::string::npos);
    return out;
}

// An unknown name changes nothing. An accepted one is also stored, if there are stores, for
// restoreLanguage() to find.
bool Localization::setLanguage(const std::string& name) {
    if (std::find(languages_.begin(), languages_.end(), name) == languages_.end()) {
        engine::log::warn("unknown language '{}'", name);
        return false;
    }
    current_ = name;
    if (haveStores()) engine::storage::stores().plain().setString(kLanguageSetting, name);
    return true;
}

void Localization::restoreLanguage() {
    if (languages_.empty()) return;
    auto ours = [this](const std::string& name) {
        return std::find(languages_.begin(), languages_.end(), name) != languages_.end();
    };
    // The player's own choice, once made; until then the device's language, which is not kept, so
    // a device switched to another language is followed at the next launch.
    std::string kept = haveStores() ? engine::storage::stores().plain().getString(kLanguageSetting, "") : "";
    // A kept name the table no longer lists is passed over in favour of the device's language.
    if (ours(kept)) {
        current_ = kept;
        return;
    }
    const std::string locale = deviceLocale();
    // If this fails too, current_ stays as load() left it.
    if (std::string device = languageOfLocale(locale); ours(device)) {
        current_ = device;
        engine::log::info("language: {}, the device's ({})", device, locale);
    }
}

}  // namespace platform
