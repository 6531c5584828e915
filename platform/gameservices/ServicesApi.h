// The game-services server's HTTP API (services/README.md), one blocking call per request, each
// with a deadline for the whole exchange. For the worker thread of GameServices; the frame never
// calls it.
//
// Every answer is read field by field: an answer that is too large, too deeply nested, not JSON
// where JSON is due, or with a field of the wrong type or form is logged as an error naming the
// request and the field, and comes back as not reached (status 0), as if the server were away.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gameservices/BoardPage.h"

namespace platform {

class ServicesApi {
  public:
    struct Timeouts {
        int connectMs = 2000;
        int readMs = 3000;   // for each wait on the socket
        int totalMs = 5000;  // for the whole request: a server that trickles its answer is cut off
    };
    struct Reply {
        int status = 0;     // 0: no usable answer (not reached, time-out, cancelled, or a misfit answer)
        std::string error;  // why there was none, or the server's error code
        bool ok() const { return status >= 200 && status < 300; }
    };
    struct SignUpReply : Reply {
        std::string playerId, token;  // checked: 32 and 64 lowercase hex digits
    };
    struct PlayerReply : Reply {
        std::string name;
    };
    struct TopReply : Reply {
        std::vector<BoardEntry> entries;
    };
    struct StandingReply : Reply {
        std::optional<BoardEntry> player;  // none while the player has no score on the board
    };

    // The largest answer read, and the deepest nesting of arrays and objects taken in one.
    static constexpr size_t kMaxAnswerBytes = 1 << 20;
    static constexpr int kMaxAnswerDepth = 16;

    // An address the client can use: http://HOST or http://HOST:PORT (a path after it is
    // ignored), the port 1 to 65535. Otherwise false with the reason in `why`.
    static bool usableAddress(const std::string& url, std::string& why);

    // `baseUrl` must be a usable address; with any other, every request answers "not reached".
    ServicesApi(const std::string& baseUrl, Timeouts timeouts);
    ~ServicesApi();
    ServicesApi(const ServicesApi&) = delete;
    ServicesApi& operator=(const ServicesApi&) = delete;

    SignUpReply signUp(const std::string& name);
    PlayerReply player(const std::string& playerId);
    Reply rename(const std::string& playerId, const std::string& token, const std::string& name);
    Reply postScore(const std::string& board, const std::string& playerId, const std::string& token,
                    int64_t score);
    TopReply top(const std::string& board, int limit);
    StandingReply standing(const std::string& board, const std::string& playerId, int neighbours);

    // From any thread: ends the request under way at once and refuses every later one (quitting).
    void cancel();

    // Percent-encodes a path segment ("Top Score" -> "Top%20Score").
    static std::string encodeSegment(const std::string& s);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
