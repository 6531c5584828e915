// Outside input echoed in a message: quoted, cut after a few dozen characters and with control
// bytes written as \xNN, so a bad megabyte-long line or raw terminal codes never reach the screen.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace engine::app {

inline std::string quoteInput(std::string_view s, size_t keep = 60) {
    std::string out = "'";
    size_t shown = 0;
    for (; shown < s.size() && shown < keep; ++shown) {
        unsigned char c = static_cast<unsigned char>(s[shown]);
        if (c < 0x20 || c == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += char(c);
        }
    }
    out += "'";
    if (shown < s.size()) out += " (cut, " + std::to_string(s.size()) + " bytes in all)";
    return out;
}

}  // namespace engine::app
