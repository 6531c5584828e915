// The game-services server's HTTP API (services/README.md), one blocking call per request, with
// time-outs. For the worker thread of GameServices; the frame never calls it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace platform {

class ServicesApi {
  public:
    struct Timeouts {
        int connectMs = 2000;
        int readMs = 3000;
    };
    struct Reply {
        int status = 0;  // 0: the server was not reached (no answer, time-out, bad address)
        nlohmann::json body;
        std::string error;  // why it was not reached, or the server's error code
        bool ok() const { return status >= 200 && status < 300; }
    };

    // `baseUrl` as http://host:port (a path after it is ignored).
    ServicesApi(const std::string& baseUrl, Timeouts timeouts);
    ~ServicesApi();
    ServicesApi(const ServicesApi&) = delete;
    ServicesApi& operator=(const ServicesApi&) = delete;

    Reply signUp(const std::string& name);
    Reply player(const std::string& playerId);
    Reply rename(const std::string& playerId, const std::string& token, const std::string& name);
    Reply postScore(const std::string& board, const std::string& playerId, const std::string& token,
                    int64_t score);
    Reply top(const std::string& board, int limit);
    Reply standing(const std::string& board, const std::string& playerId, int neighbours);

    // Percent-encodes a path segment ("Top Score" -> "Top%20Score").
    static std::string encodeSegment(const std::string& s);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
