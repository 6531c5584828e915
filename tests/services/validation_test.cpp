#include "services/Validation.h"

#include <gtest/gtest.h>

namespace services {
namespace {

TEST(NameCheck, AcceptsLettersOfAnyScriptTrimmedAndComposed) {
    struct Case {
        std::string raw;
        std::string clean;
    };
    const Case cases[] = {
        {"Ada", "Ada"},
        {"  Zoë Müller  ", "Zoë Müller"},
        {"Zoe\xcc\x88", "Zo\xc3\xab"},  // e + combining diaeresis is composed into ë
        {"Иван-Петров_7", "Иван-Петров_7"},
        {"李小龍", "李小龍"},
        {"नमस्ते", "नमस्ते"},      // vowel signs and virama are marks after letters
        {"مريم ٣", "مريم ٣"},  // Arabic-Indic digit
        {"abcdefghijklmnopqrstuvwx", "abcdefghijklmnopqrstuvwx"},
        {"ääääääääääääääääääääääää", "ääääääääääääääääääääääää"},  // 24 characters in 48 bytes
        // Code points that draw nothing are dropped: these look like "Ada" and are stored as it.
        {"Ada\xcd\x8f", "Ada"},      // combining grapheme joiner
        {"Ada\xef\xb8\x8f", "Ada"},  // variation selector 16
        {"\xe2\x80\x8b"
         "Ada",
         "Ada"},  // zero-width space
        {"A\xc2\xad"
         "da",
         "Ada"},                                // soft hyphen
        {"Zoe\xcd\x8f\xcc\x88", "Zo\xc3\xab"},  // the joiner no longer keeps the mark from composing
        {"Lee \xe3\x85\xa4", "Lee"},            // a Hangul filler at the end is trimmed with the space
    };
    for (const Case& c : cases) {
        auto checked = checkName(c.raw);
        ASSERT_TRUE(checked.value) << c.raw << ": " << checked.error;
        EXPECT_EQ(*checked.value, c.clean);
    }
}

TEST(NameCheck, RefusesWhatIsNotAName) {
    const std::string refused[] = {
        "",
        "    ",
        "abcdefghijklmnopqrstuvwxy",  // 25
        "a\tb",
        "a\nb",
        "<script>",
        "Ada!",
        "😀",
        std::string("\xcc\x88") + "a",  // a mark with no letter before it
        "a \xcc\x88",                   // nor after a space
        "\xff\xfe",                     // not UTF-8
        "\xc3",                         // cut short
        std::string("a\0b", 3),
        std::string(300, 'a'),
        // Nothing visible: no letter or digit once the code points that draw nothing are gone.
        "\xe3\x85\xa4",               // Hangul filler U+3164
        "\xef\xbe\xa0",               // halfwidth Hangul filler U+FFA0
        "\xe3\x85\xa4 \xe3\x85\xa4",  // two of them with a space
        "\xe1\x85\x9f\xe1\x85\xa0",   // choseong and jungseong fillers U+115F U+1160
        "\xcd\x8f",                   // a lone combining grapheme joiner
        "- _ -",
    };
    for (const std::string& raw : refused) {
        auto checked = checkName(raw);
        EXPECT_FALSE(checked.value) << "accepted \"" << raw << "\"";
        EXPECT_FALSE(checked.error.empty());
    }
}

TEST(ScoreCheck, TakesWholeNumbersWithinTheBound) {
    using nlohmann::json;
    const std::int64_t max = 1'000'000'000'000;
    struct Case {
        json value;
        std::optional<std::int64_t> expected;
    };
    const Case cases[] = {
        {json(0), 0},
        {json(15), 15},
        {json(-7), -7},
        {json(max), max},
        {json(-max), -max},
        {json(max + 1), std::nullopt},
        {json(-max - 1), std::nullopt},
        {json::parse("18446744073709551615"), std::nullopt},
        {json::parse("-9223372036854775808"), std::nullopt},
        {json::parse("1e30"), std::nullopt},
        {json(12.0), std::nullopt},
        {json(12.5), std::nullopt},
        {json("12"), std::nullopt},
        {json(true), std::nullopt},
        {json(nullptr), std::nullopt},
        {json::array({1}), std::nullopt},
    };
    for (const Case& c : cases) {
        auto checked = checkScore(c.value, max);
        EXPECT_EQ(checked.value, c.expected) << c.value.dump();
        if (!c.expected) {
            EXPECT_NE(checked.error.find("whole number"), std::string::npos);
        }
    }
}

TEST(CountCheck, DefaultsWhenAbsentAndRefusesOutOfRange) {
    EXPECT_EQ(checkCount("", 1, 100, 10).value, 10);
    EXPECT_EQ(checkCount("1", 1, 100, 10).value, 1);
    EXPECT_EQ(checkCount("100", 1, 100, 10).value, 100);
    for (const char* bad : {"0", "101", "-1", "ten", "5x", " 5", "99999999999999999999"})
        EXPECT_FALSE(checkCount(bad, 1, 100, 10).value) << bad;
}

}  // namespace
}  // namespace services
