#pragma once
// The HTTP endpoints, version 1. Every reply is JSON; every error is
//   {"error": "<code>", "message": "<what was wrong>"}
// with its HTTP status. The endpoints, their bodies and statuses are listed in services/README.md.
#include "services/CrossOrigin.h"
#include "services/HttpMessage.h"
#include "services/Options.h"
#include "services/RateLimit.h"
#include "services/Store.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace services {

class Routes {
  public:
    Routes(const Settings& settings, Store& store, RateLimiter& limiter)
        : settings_(settings), store_(store), limiter_(limiter), crossOrigin_(settings.allowedOrigins) {}

    // Finds the endpoint of the request's path and method and answers it: 404 for a path of none,
    // 405 (with Allow) for a method the path does not take, a browser's preflight as CrossOrigin
    // says.
    void handle(Request& req, Response& res);

  private:
    void route(Request& req, Response& res);
    void health(const Request& req, Response& res);
    void signUp(const Request& req, Response& res);
    void showPlayer(const Request& req, Response& res);
    void renamePlayer(const Request& req, Response& res);
    void postScore(const Request& req, Response& res);
    // A post whose fields passed every check that needs no Redis: the rest in one exchange.
    void postChecked(const std::string& board, const std::string& tokenHash, const std::string& playerId,
                     std::int64_t score, Response& res);
    void showTop(const Request& req, Response& res);
    void showStanding(const Request& req, Response& res);

    // Each of these answers the request itself when it gives nothing.
    std::optional<std::string> authenticate(const Request& req, Response& res);
    std::optional<std::string> knownBoard(const std::string& name, Response& res);
    std::optional<nlohmann::json> jsonObject(const Request& req, Response& res);
    bool withinRate(const std::string& key, const BucketRule& rule, Response& res);

    const Settings& settings_;
    Store& store_;
    RateLimiter& limiter_;
    CrossOrigin crossOrigin_;
};

}  // namespace services
