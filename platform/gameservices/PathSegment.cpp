// A value put into a request's path, the same for every build of the client: unreserved characters
// as they are, every other byte percent-encoded.
#include <cctype>

#include <fmt/format.h>

#include "platform/gameservices/ServicesApi.h"

namespace platform {

std::string ServicesApi::encodeSegment(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~')
            out += char(c);
        else
            out += fmt::format("%{:02X}", c);
    }
    return out;
}

}  // namespace platform
