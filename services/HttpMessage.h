#pragma once
// A request as the routes see it and the answer they fill in: the HTTP layer has parsed and checked
// the framing already, so the routes deal in decoded path segments, query values and a body.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace services {

struct Request {
    std::string method;                        // "GET", "POST", ...; HEAD is served as GET
    std::vector<std::string> segments;         // the path split at '/', each percent-decoded
    std::map<std::string, std::string> query;  // decoded; a repeated name keeps its first value
    std::optional<std::string> authorization;
    std::optional<std::string> origin;           // a browser's page of another site
    std::optional<std::string> preflightMethod;  // Access-Control-Request-Method, in a preflight
    std::string body;
    std::string remoteAddress;
    std::vector<std::string> params;  // the path's variable segments, in order, set by the router

    std::string queryValue(const std::string& name) const;
};

struct Response {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;  // JSON
    // Set by the HTTP layer's own refusals: the connection cannot be read any further.
    bool close = false;

    void setHeader(std::string name, std::string value);
};

// The JSON error every refusal carries: {"error": code, "message": message}.
void sendError(Response& res, int status, std::string_view code, std::string_view message);

// Splits an origin-form target ("/v1/boards/Top%20Score/top?limit=5") into the request's segments
// and query; false when it is not one (no leading '/', a bad %-escape).
bool parseTarget(std::string_view target, Request& request);

}  // namespace services
