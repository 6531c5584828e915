/*
 * Turns a raw request target into decoded path segments and query values, and builds the headers
 * and JSON error bodies of answers. parseTarget cuts the target at its separators first and
 * decodes each piece afterwards, so an escaped separator stays data: "/a%2Fb/c" gives the segments
 * "a/b" and "c". A malformed escape anywhere fails the whole parse, and the request may by then be
 * partly filled.
 */
#include "services/HttpMessage.h"

#include <nlohmann/json.hpp>

namespace services {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A '+' is a space in a query only; in the path it stays a '+'.
bool percentDecode(std::string_view text, bool plusIsSpace, std::string& out) {
    out.clear();
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Both digits must lie inside the text: "%41" passes (0 + 2 < 3), "%4" fails.
            if (i + 2 >= text.size()) return false;
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high < 0 || low < 0) return false;
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return true;
}

}  // namespace

// A missing name and one given without a value both read as empty.
std::string Request::queryValue(const std::string& name) const {
    const auto found = query.find(name);
    return found == query.end() ? std::string() : found->second;
}

// Replaces the value of a name already set, compared with case, so setting it twice leaves one
// header.
void Response::setHeader(std::string name, std::string value) {
    for (auto& [key, existing] : headers)
        if (key == name) {
            existing = std::move(value);
            return;
        }
    headers.emplace_back(std::move(name), std::move(value));
}

void sendError(Response& res, int status, std::string_view code, std::string_view message) {
    using nlohmann::json;
    res.status = status;
    // Invalid UTF-8 in the message becomes U+FFFD; the default handler would throw here.
    res.body =
        json{{"error", code}, {"message", message}}.dump(-1, ' ', false, json::error_handler_t::replace);
}

bool parseTarget(std::string_view target, Request& request) {
    if (target.empty() || target.front() != '/') return false;
    const auto mark = target.find('?');
    const std::string_view path = target.substr(0, mark);
    request.segments.clear();
    std::string decoded;
    for (std::size_t start = 1;;) {
        const auto slash = path.find('/', start);
        // In the last segment slash is npos, and substr clamps the huge length to the end. Empty
        // segments are kept: "/" gives one, "/a/" gives "a" and "".
        if (!percentDecode(path.substr(start, slash - start), false, decoded)) return false;
        request.segments.push_back(decoded);
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    if (mark == std::string_view::npos) return true;
    std::string_view rest = target.substr(mark + 1);
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        if (pair.empty()) continue;
        const auto eq = pair.find('=');
        std::string name;
        std::string value;
        if (!percentDecode(pair.substr(0, eq), true, name)) return false;
        // Only the first '=' divides: "a=b=c" gives "a" the value "b=c".
        if (eq != std::string_view::npos && !percentDecode(pair.substr(eq + 1), true, value)) return false;
        request.query.emplace(std::move(name), std::move(value));
    }
    return true;
}

}  // namespace services
