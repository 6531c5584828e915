#pragma once
// The HTTP endpoints, version 1. Every reply is JSON; every error is
//   {"error": "<code>", "message": "<what was wrong>"}
// with its HTTP status. The endpoints, their bodies and statuses are listed in services/README.md.
#include "services/Options.h"
#include "services/RateLimit.h"
#include "services/Store.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace services {

void sendError(httplib::Response& res, int status, std::string_view code, std::string_view message);

class Routes {
  public:
    Routes(const Settings& settings, Store& store, RateLimiter& limiter)
        : settings_(settings), store_(store), limiter_(limiter) {}

    void install(httplib::Server& server);

  private:
    void health(httplib::Response& res);
    void signUp(const httplib::Request& req, httplib::Response& res);
    void showPlayer(const httplib::Request& req, httplib::Response& res);
    void renamePlayer(const httplib::Request& req, httplib::Response& res);
    void postScore(const httplib::Request& req, httplib::Response& res);
    void showTop(const httplib::Request& req, httplib::Response& res);
    void showStanding(const httplib::Request& req, httplib::Response& res);

    // Each of these answers the request itself when it gives nothing.
    std::optional<std::string> authenticate(const httplib::Request& req, httplib::Response& res);
    std::optional<std::string> knownBoard(const std::string& name, httplib::Response& res);
    std::optional<nlohmann::json> jsonObject(const httplib::Request& req, httplib::Response& res);
    bool withinRate(const std::string& key, const BucketRule& rule, httplib::Response& res);

    const Settings& settings_;
    Store& store_;
    RateLimiter& limiter_;
};

}  // namespace services
