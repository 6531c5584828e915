/*
 * Checks a player's name, a score and a count given as text, and returns either the value to use
 * or a message saying what was wrong. A name is also rewritten: it loses its invisible code points
 * and outer spaces and is put in Unicode's composed form (NFC), so callers must keep the returned
 * text, not the raw one. The name's steps build on each other, from the byte limit through UTF-8
 * and clean-up to the rules on characters.
 */
#include "services/Validation.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <charconv>
#include <cstdio>

namespace services {

namespace {

// Longer input is refused before any work on it: 24 characters take at most 96 bytes of UTF-8, and
// the margin lets spaces around a name be trimmed.
constexpr std::size_t maxNameBytes = 256;

std::string codePointText(UChar32 c) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

// U8_NEXT moves i past one sequence and sets c negative when it is ill-formed. This has to come
// before fromUTF8, which would quietly put U+FFFD in place of bad bytes.
bool validUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

// Default-ignorable code points draw nothing (joiners, variation selectors, Hangul fillers, soft
// hyphens): kept, they would make a name that looks blank, or one that looks like another's.
icu::UnicodeString withoutIgnorables(const icu::UnicodeString& text) {
    icu::UnicodeString out;
    // Steps by code point, so a surrogate pair is tested and copied whole.
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        const UChar32 c = text.char32At(i);
        if (!u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) out.append(c);
    }
    return out;
}

}  // namespace

Checked<std::string> checkName(std::string_view raw) {
    if (raw.size() > maxNameBytes) return {std::nullopt, "name is longer than 24 characters"};
    if (!validUtf8(raw)) return {std::nullopt, "name is not valid UTF-8"};
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return {std::nullopt, "name cannot be checked (no Unicode data)"};
    // Ignorables go first because one standing between a letter and its mark blocks composition:
    // e, U+200D, U+0301 becomes a single é only once the joiner is gone.
    icu::UnicodeString text = nfc->normalize(withoutIgnorables(icu::UnicodeString::fromUTF8(icu::StringPiece(
                                                 raw.data(), static_cast<int32_t>(raw.size())))),
                                             status);
    if (U_FAILURE(status)) return {std::nullopt, "name cannot be normalized"};

    // Only U+0020 is trimmed; spaces inside the name stay as they are, and other kinds of space
    // are refused below.
    int32_t begin = 0;
    int32_t end = text.length();
    while (begin < end && text.charAt(begin) == u' ') ++begin;
    while (end > begin && text.charAt(end - 1) == u' ') --end;
    icu::UnicodeString trimmed(text, begin, end - begin);

    // Counts code points after composition: e with U+0301 is one, but a mark that has no composed
    // form with its letter counts as one more.
    int count = 0;
    bool afterLetter = false;
    bool visible = false;
    for (int32_t i = 0; i < trimmed.length(); i = trimmed.moveIndex32(i, 1)) {
        const UChar32 c = trimmed.char32At(i);
        ++count;
        const auto category = U_GET_GC_MASK(c);
        // A mark leaves afterLetter as it was, so several may follow one letter. Digits can carry
        // marks too, but a space, - or _ cannot.
        if ((category & U_GC_M_MASK) != 0) {
            if (!afterLetter)
                return {std::nullopt, "name: the mark " + codePointText(c) + " at character " +
                                          std::to_string(count) + " does not follow a letter"};
            continue;
        }
        afterLetter = (category & (U_GC_L_MASK | U_GC_ND_MASK)) != 0;
        visible = visible || afterLetter;
        if (!afterLetter && c != ' ' && c != '-' && c != '_')
            return {std::nullopt, "name: character " + codePointText(c) + " at character " +
                                      std::to_string(count) +
                                      " is not allowed (letters, digits, spaces, - and _)"};
    }
    // These wait for the loop, so a forbidden character is reported even in a name that is also
    // too long. A name such as "--" passes the loop and is refused here for lack of a letter or
    // digit.
    if (count == 0) return {std::nullopt, "name is empty"};
    if (count > maxNameLength) return {std::nullopt, "name is longer than 24 characters"};
    if (!visible) return {std::nullopt, "name needs a letter or a digit"};
    std::string out;
    trimmed.toUTF8String(out);
    return {std::move(out), {}};
}

Checked<std::int64_t> checkScore(const nlohmann::json& value, std::int64_t maxScore) {
    const std::string bounds =
        "a whole number from -" + std::to_string(maxScore) + " to " + std::to_string(maxScore);
    // Unsigned goes first because is_number_integer is true for it as well, and 2^63 read as a
    // signed number would turn negative and could slip under the upper bound. maxScore must not be
    // negative, or the cast below makes it a huge limit.
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(maxScore)) return {std::nullopt, "score: expected " + bounds};
        return {static_cast<std::int64_t>(n), {}};
    }
    if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        if (n < -maxScore || n > maxScore) return {std::nullopt, "score: expected " + bounds};
        return {n, {}};
    }
    // Fractions, strings and null end here, and so does 5.0, which JSON holds as a floating-point
    // number.
    return {std::nullopt, "score: expected " + bounds};
}

Checked<int> checkCount(std::string_view text, int lo, int hi, int fallback) {
    // An empty text gives the fallback as it is, without testing it against lo and hi.
    if (text.empty()) return {fallback, {}};
    int n = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, n);
    // from_chars stops at the first character it cannot use, so ptr short of end refuses "10x"; a
    // leading space or + and a number too big for int set ec.
    if (ec != std::errc{} || ptr != end || n < lo || n > hi)
        return {std::nullopt,
                "expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi)};
    return {n, {}};
}

}  // namespace services
