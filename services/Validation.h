#pragma once
// What the server accepts from a client: display names, scores and counts in query strings. Each
// check gives either the clean value or a message saying what was wrong, for the error reply.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace services {

inline constexpr int maxNameLength = 24;  // characters (code points, after NFC)

template <class T>
struct Checked {
    std::optional<T> value;
    std::string error;  // set when value is absent
};

// A display name: valid UTF-8, rid of default-ignorable code points (which draw nothing), composed
// (NFC), trimmed of spaces at both ends, 1 to 24 characters, each a letter of any script, a combining
// mark following one, a digit, a space, '-' or '_', and at least one of them a letter or a digit.
Checked<std::string> checkName(std::string_view raw);
// A score: a JSON whole number with |score| <= maxScore (12.0 and "12" are refused).
Checked<std::int64_t> checkScore(const nlohmann::json& value, std::int64_t maxScore);
// A decimal count from a query string within [lo, hi]; an empty text gives fallback.
Checked<int> checkCount(std::string_view text, int lo, int hi, int fallback);

}  // namespace services
