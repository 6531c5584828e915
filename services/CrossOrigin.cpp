#include "services/CrossOrigin.h"

#include <algorithm>

namespace services {

namespace {

// What the game's client sends: its bearer token and JSON bodies. A browser keeps a preflight's
// answer for this long (capped at its own limit), so a session asks once.
constexpr std::string_view allowedHeaders = "Authorization, Content-Type";
constexpr std::string_view maxAgeSeconds = "600";

}  // namespace

bool CrossOrigin::isOrigin(std::string_view text) {
    std::string_view rest;
    if (text.starts_with("https://"))
        rest = text.substr(8);
    else if (text.starts_with("http://"))
        rest = text.substr(7);
    else
        return false;
    // Browsers write the scheme and host in lower case and leave out the path, so a listed origin in
    // another form would never match.
    return !rest.empty() && std::all_of(rest.begin(), rest.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':' ||
               c == '[' || c == ']';
    });
}

bool CrossOrigin::listed(const Request& req) const {
    return req.origin && std::find(allowed_.begin(), allowed_.end(), *req.origin) != allowed_.end();
}

bool CrossOrigin::answerPreflight(const Request& req, std::string_view methods, Response& res) const {
    if (allowed_.empty() || req.method != "OPTIONS" || !req.origin || !req.preflightMethod) return false;
    if (!listed(req)) {
        sendError(res, 403, "origin_not_allowed", "pages of this origin may not call this server");
        return true;
    }
    res.status = 204;
    res.body.clear();
    res.setHeader("Access-Control-Allow-Methods", std::string(methods));
    res.setHeader("Access-Control-Allow-Headers", std::string(allowedHeaders));
    res.setHeader("Access-Control-Max-Age", std::string(maxAgeSeconds));
    return true;
}

void CrossOrigin::addHeaders(const Request& req, Response& res) const {
    if (allowed_.empty()) return;
    res.setHeader("Vary", "Origin");
    if (listed(req)) res.setHeader("Access-Control-Allow-Origin", *req.origin);
}

}  // namespace services
