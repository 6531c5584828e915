// Outside input echoed in a message: control bytes written as \xNN and the text cut after a limit,
// so a bad megabyte-long line or raw terminal codes never reach the screen.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace engine::app {

namespace detail {
inline std::string escapeControls(std::string_view s) {
    std::string out;
    for (char ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += ch;
        }
    }
    return out;
}
inline std::string cutNote(size_t size) {
    return " (cut, " + std::to_string(size) + " bytes in all)";
}
}  // namespace detail

// One value in quotes, as messages show what they refuse: 'value', or 'the first part' (cut, ...).
inline std::string quoteInput(std::string_view s, size_t keep = 60) {
    // Appended, not joined with +: GCC 12 misreads "'" + std::string as an overlapping copy.
    std::string out(1, '\'');
    out += detail::escapeControls(s.size() <= keep ? s : s.substr(0, keep));
    out += '\'';
    if (s.size() > keep) out += detail::cutNote(s.size());
    return out;
}

// A whole message that may carry outside input: escaped, and at most `keep` characters of it.
inline std::string printableMessage(std::string_view s, size_t keep = 400) {
    if (s.size() <= keep) return detail::escapeControls(s);
    return detail::escapeControls(s.substr(0, keep)) + "..." + detail::cutNote(s.size());
}

}  // namespace engine::app
