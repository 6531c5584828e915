// Localization, the rating prompt and camera shake.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/JsonFile.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/storage/Stores.h"
#include "platform/camera/CameraShake.h"
#include "platform/localization/DeviceLanguage.h"
#include "platform/localization/Localization.h"
#include "platform/rating/RatePrompt.h"

using namespace engine;
using platform::Localization;

namespace {

// A storage folder for one test, with stores opened on it and made the current ones. The folder is
// derived from the name, so two tests must not share one. It is emptied first, since a language or
// count kept by an earlier run would change the outcome.
struct TempStores {
    std::filesystem::path dir;
    std::unique_ptr<storage::Stores> stores;
    explicit TempStores(const std::string& name) {
        dir = std::filesystem::temp_directory_path() / ("tumbrelix-platform-" + name);
        std::filesystem::remove_all(dir);
        open();
    }
    // Called again in the middle of a test to stand for the next launch: new stores over the same
    // folder. The new object is built before the assignment releases the old one, so both exist
    // for a moment.
    void open() {
        stores = std::make_unique<storage::Stores>(dir);
        storage::setCurrentStores(stores.get());
    }
    ~TempStores() {
        // The stores go before their folder, so nothing still has its files in use when they are
        // removed.
        stores.reset();
        std::filesystem::remove_all(dir);
    }
};

// Each call gives a separate object, which lets a test use a second one as another launch. The
// load is checked with EXPECT because ASSERT can't be used in a function that returns a value;
// after a failed load the test goes on and its own checks fail too.
Localization gameTerms() {
    Localization l;
    std::string error;
    EXPECT_TRUE(l.load(std::filesystem::path(TUMBRELIX_ASSET_DIR) / "localization" / "terms.json", error))
        << error;
    return l;
}

}  // namespace

// What the fallback hides from a player must not hide from us: every term of the file in each of
// the six languages, and every term the game scene's texts name in the file.
TEST(Localization, EveryGameTermHasEveryLanguage) {
    Localization l = gameTerms();
    ASSERT_EQ(l.languages().size(), 6u);
    const std::vector<std::string> terms = l.terms();
    // A floor on the count: with an empty list the loops below would pass without checking
    // anything.
    EXPECT_GT(terms.size(), 50u);
    for (const std::string& term : terms)
        for (auto& lang : l.languages()) {
            // Asks for the term's own entry in that language. translate alone would not reveal a
            // gap, because it falls back to another language's text.
            EXPECT_TRUE(l.hasTranslation(term, lang)) << term << " has no " << lang;
            ASSERT_TRUE(l.setLanguage(lang));
            EXPECT_NE(l.translate(term), "") << term << " in " << lang;
        }
    std::vector<std::string> named;
    // A std::function rather than auto, because the lambda calls itself by name to go down the
    // tree.
    std::function<void(const Json&)> walk = [&](const Json& j) {
        // is_object comes first: value() throws on JSON that is not an object.
        if (j.is_object() && j.value("type", "") == "LocalizedText" && j.contains("term"))
            named.push_back(j["term"].get<std::string>());
        // True for arrays and objects alike; iterating over an object gives its values, so nested
        // nodes are reached at any depth.
        if (j.is_structured())
            for (auto& v : j) walk(v);
    };
    walk(readJsonFile(std::filesystem::path(TUMBRELIX_ASSET_DIR) / "scenes" / "game.json", "game.json"));
    EXPECT_GT(named.size(), 10u);
    for (const std::string& term : named) EXPECT_TRUE(l.hasTerm(term)) << "the scene names '" << term << "'";
}

// A translator's file that lacks a language for a term: English fills in, whatever the order of the
// file's languages; a term only another language has shows that one. The loader names each gap.
TEST(Localization, ATermMissingInALanguageShowsTheEnglishText) {
    auto file = std::filesystem::temp_directory_path() / "tumbrelix-terms-gaps.json";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before load reads it. Spanish is listed ahead of English so that a fallback to the
    // first listed language would show up as a failure.
    std::ofstream(file) << R"({"languages": ["Spanish", "English", "German"], "terms": {
        "LEVEL": {"Spanish": "NIVEL {[level]}", "English": "LEVEL {[level]}"},
        "Only": {"Spanish": "SOLO"}}})";
    std::vector<std::string> warnings;
    log::setSink([&](LogLevel lv, std::string_view text) {
        if (lv == LogLevel::Warning) warnings.emplace_back(text);
    });
    Localization l;
    std::string error;
    ASSERT_TRUE(l.load(file, error)) << error;
    // German is accepted because the file lists it, though no term has a German text.
    ASSERT_TRUE(l.setLanguage("German"));
    struct Case {
        const char* term;
        const char* shown;
    };
    // In German, LEVEL has an English text to fall back on; Only has neither, so its Spanish text
    // is shown.
    for (const Case& c : {Case{"LEVEL", "LEVEL {[level]}"}, Case{"Only", "SOLO"}})
        EXPECT_EQ(l.translate(c.term), c.shown) << c.term;
    ASSERT_TRUE(l.setLanguage("English"));
    EXPECT_EQ(l.translate("Only"), "SOLO");
    EXPECT_FALSE(l.hasTranslation("LEVEL", "German"));
    // The sink refers to the local vector, so it is taken out before that vector goes away.
    log::setSink(nullptr);
    // One warning for each term, with its absent languages in the order the file lists them. As
    // the whole list is compared, the translate calls above must not have added warnings of their
    // own.
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "tumbrelix-terms-gaps.json: term 'LEVEL': no translation in German",
                            "tumbrelix-terms-gaps.json: term 'Only': no translation in English, German"}));
    std::filesystem::remove(file);
}

TEST(Localization, ParametersAndLocalizedValues) {
    Localization l = gameTerms();
    l.setLanguage("English");
    // The names in the map are matched with the text inside {[ ]}: the translation is "LEVEL
    // {[level]}", and level = 7 makes it "LEVEL 7".
    EXPECT_EQ(l.applyParameters(l.translate("LEVEL"), {{"level", "7"}}, true), "LEVEL 7");
    l.setLanguage("German");
    EXPECT_EQ(l.applyParameters(l.translate("Score"), {{"score", "12"}}, true), "PUNKTE: 12");
    // A value that is itself a term is translated when asked to be.
    EXPECT_EQ(l.applyParameters("{[a]}!", {{"a", "PLAY"}}, true), "SPIELEN!");
    EXPECT_EQ(l.applyParameters("{[a]}!", {{"a", "PLAY"}}, false), "PLAY!");
    // No mark for the parameter, or a mark for another one: unchanged.
    EXPECT_EQ(l.applyParameters("NO BALLS", {{"balls", "3"}}, true), "NO BALLS");
    // Neither a mark with another name nor an opening "{[" that is never closed may be altered or
    // cut off.
    EXPECT_EQ(l.applyParameters("x {[other]} {[", {{"balls", "3"}}, true), "x {[other]} {[");
}

TEST(Localization, UnknownTermShowsItselfWithOneWarning) {
    Localization l = gameTerms();
    int warnings = 0;
    // The comparison adds 1 for a warning and 0 for any other level.
    log::setSink([&](LogLevel lv, std::string_view) { warnings += lv == LogLevel::Warning; });
    EXPECT_EQ(l.translate("Mystery"), "Mystery");
    EXPECT_EQ(l.translate("Mystery"), "Mystery");
    log::setSink(nullptr);
    EXPECT_EQ(warnings, 1);
}

TEST(Localization, LanguageIsKeptAcrossLaunches) {
    TempStores s("language");
    {
        Localization l = gameTerms();
        EXPECT_TRUE(l.setLanguage("Russian"));
        // A refused language must leave the current one in place, and the kept one too, as the
        // second launch below shows.
        EXPECT_FALSE(l.setLanguage("Klingon"));
        EXPECT_EQ(l.language(), "Russian");
    }
    s.open();
    Localization again = gameTerms();
    // A new object starts in English; the kept choice takes effect only once restoreLanguage is
    // called.
    EXPECT_EQ(again.language(), "English");
    again.restoreLanguage();
    EXPECT_EQ(again.language(), "Russian");
    EXPECT_EQ(again.translate("NO BALLS"), "НЕТ ЯДЕР");
}

TEST(Localization, LocalesMapToOurLanguagesOrToNone) {
    struct Case {
        const char* locale;
        const char* language;
    };
    // What counts is the two-letter code before "_", "." or "@", in either case: "ES_es" gives
    // Spanish. "deu" must not match merely because it begins with "de". A locale without one of
    // the six languages gives an empty result, which leaves the choice of a default to the caller.
    for (const Case& c : {Case{"de_DE.UTF-8", "German"}, Case{"pt_BR", "Portuguese"}, Case{"fr", "French"},
                          Case{"ru_RU.KOI8-R@euro", "Russian"}, Case{"ES_es", "Spanish"},
                          Case{"en_GB.UTF-8", "English"}, Case{"C", ""}, Case{"C.UTF-8", ""},
                          Case{"POSIX", ""}, Case{"ja_JP.UTF-8", ""}, Case{"deu", ""}, Case{"", ""}})
        EXPECT_EQ(platform::languageOfLocale(c.locale), c.language) << c.locale;
}

namespace {
// Sets the locale variables for one test and puts them back after it; empty means unset.
struct LocaleEnvironment {
    // Highest precedence first. The constructor's values and the saved ones use the same indices,
    // so the three orders must agree.
    static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    // nullopt marks a variable that was not set. Values are copied, since the pointer from getenv
    // may not survive a later setenv.
    std::vector<std::optional<std::string>> saved;
    LocaleEnvironment(const char* all, const char* messages, const char* lang) {
        for (const char* n : kNames) {
            const char* v = std::getenv(n);
            saved.push_back(v ? std::optional<std::string>(v) : std::nullopt);
        }
        const char* values[] = {all, messages, lang};
        for (size_t i = 0; i < 3; ++i) set(kNames[i], values[i]);
    }
    ~LocaleEnvironment() {
        for (size_t i = 0; i < 3; ++i) set(kNames[i], saved[i] ? saved[i]->c_str() : "");
    }
    // The value is dereferenced, so it must not be null; "" is the way to ask for unset.
    static void set(const char* name, const char* value) {
        if (*value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
};
}  // namespace

TEST(Localization, TheDevicesLanguageIsFollowedUntilThePlayerChoosesOne) {
    TempStores s("device-language");
    struct Case {
        const char *all, *messages, *lang, *language;
    };
    // The first variable set, in the order of the columns, decides; Japanese and C lead to
    // English. All cases share one store, so they pass only if restoreLanguage does not keep the
    // device's language as if the player had chosen it.
    for (const Case& c :
         {Case{"", "", "de_DE.UTF-8", "German"}, Case{"", "fr_FR.UTF-8", "de_DE.UTF-8", "French"},
          Case{"ru_RU.UTF-8", "fr_FR.UTF-8", "de_DE.UTF-8", "Russian"},
          Case{"", "", "ja_JP.UTF-8", "English"}, Case{"", "", "C", "English"},
          Case{"", "", "", "English"}}) {
        LocaleEnvironment env(c.all, c.messages, c.lang);
        Localization l = gameTerms();
        l.restoreLanguage();
        EXPECT_EQ(l.language(), c.language) << c.all << " " << c.messages << " " << c.lang;
    }
    // Lives to the end of the test, so both launches below see a German device. The choice of
    // Spanish has to come after the loop, or it would be restored in each case there.
    LocaleEnvironment german("", "", "de_DE.UTF-8");
    {
        Localization l = gameTerms();
        l.restoreLanguage();
        EXPECT_TRUE(l.setLanguage("Spanish"));
    }
    Localization again = gameTerms();
    again.restoreLanguage();
    EXPECT_EQ(again.language(), "Spanish") << "the player's choice wins over the device's language";
}

TEST(Localization, BadFilesNameTheEntry) {
    auto file = std::filesystem::temp_directory_path() / "tumbrelix-terms-bad.json";
    struct Case {
        const char* text;
        const char* says;
    };
    // One case per kind of error: text that can't be parsed, a required field left out, a language
    // not listed, and a value of the wrong type. Only part of the message is compared.
    for (const Case& c : {Case{"{", "not valid JSON"}, Case{R"({"terms": {}})", "field 'languages'"},
                          Case{R"({"languages": ["English"], "terms": {"A": {"Elvish": "x"}}})",
                               "term 'A': unknown language 'Elvish'"},
                          Case{R"({"languages": ["English"], "terms": {"A": {"English": 3}}})",
                               "term 'A': field 'English'"}}) {
        std::ofstream(file) << c.text;
        Localization l = gameTerms();
        std::string error;
        EXPECT_FALSE(l.load(file, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(l.translate("PLAY"), "PLAY");  // the terms it had stay
    }
    std::filesystem::remove(file);
}

TEST(RatePrompt, ShowsWhenItsConditionsAllowAndNeverAfterNever) {
    TempStores s("rate");
    int64_t now = 1'000'000;
    // The prompt reads the time through this lambda, so the test moves time on by adding seconds
    // to now.
    platform::RatePrompt::clock = [&] { return now; };
    World w;
    auto& p = w.createObject("Rate").addComponent<platform::RatePrompt>();
    p.forceShow();  // no panel to show: nothing is up, so nothing may block play
    EXPECT_FALSE(p.showing());
    p.panel = &w.createObject("RatePanel");
    // Asked at counts 0, 1 and 2, each time before counting the next play, so the loop ends with
    // three plays counted.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(p.showIfConditionsMet());
        p.incrementCustomEventCount();
    }
    EXPECT_FALSE(p.showIfConditionsMet());  // three plays, but not a day yet
    now += 86400;
    EXPECT_TRUE(p.showIfConditionsMet());
    p.later();
    EXPECT_FALSE(p.showing());
    EXPECT_FALSE(p.showIfConditionsMet());  // later starts the count again
    for (int i = 0; i < 3; ++i) p.incrementCustomEventCount();
    // The clock has not moved since later(), so three new plays are enough: the day's wait is not
    // started over.
    EXPECT_TRUE(p.showIfConditionsMet());
    p.never();
    // Far more than the three plays needed, so the refusal can only come from never().
    for (int i = 0; i < 10; ++i) p.incrementCustomEventCount();
    EXPECT_FALSE(p.showIfConditionsMet());
    p.forceShow();  // a forced show ignores the conditions
    EXPECT_TRUE(p.showing());
}

TEST(CameraShake, MovesSmoothlyAndLeavesTheCameraWhereItWas) {
    World w;
    auto& cam = w.createObject("Camera");
    cam.setTag("MainCamera");
    // Away from the origin and tilted, so a shake that ended by resetting the pose to zero would
    // fail the last two checks.
    cam.transform().setPosition({0, 5, 10});
    cam.transform().setRotation(eulerDegrees({-20, 0, 0}));
    auto& shake = cam.addComponent<platform::CameraShake>();
    ASSERT_EQ(platform::CameraShake::instance(), &shake);
    shake.shakeOnce(3, 5, 0.5f, 0.8f);
    Vec3 last = cam.transform().position();
    float biggest = 0, biggestStep = 0;
    // Two seconds of frames, by the end of which the shake must be over. biggest is the farthest
    // distance from the resting place, biggestStep the longest move between two frames. Random
    // jitter would make steps about as long as the offset itself; here an offset of 0.2 allows
    // only steps below 0.1.
    for (int i = 0; i < 120; ++i) {
        w.frame(1.f / 60);
        Vec3 p = cam.transform().position();
        biggest = std::max(biggest, glm::length(p - Vec3(0, 5, 10)));
        biggestStep = std::max(biggestStep, glm::length(p - last));
        last = p;
    }
    EXPECT_GT(biggest, 0.05f);               // it shook
    EXPECT_LT(biggestStep, biggest * 0.5f);  // as smooth motion, not frame-to-frame jitter
    EXPECT_EQ(shake.activeShakes(), 0);
    EXPECT_LT(glm::length(cam.transform().position() - Vec3(0, 5, 10)), 1e-5f);
    EXPECT_LT(glm::length(toEulerDegrees(cam.transform().rotation()) - Vec3(-20, 0, 0)), 1e-3f);
}
