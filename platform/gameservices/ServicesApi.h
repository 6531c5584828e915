// The game-services server's HTTP API (services/README.md), one call per request, each with a
// deadline for the whole exchange. For the worker of GameServices; the frame never calls it.
//
// Each call's `then` hears its reply once, as the transport (ServicesTransport.h) brings it: natively
// before the call returns, on the worker thread (the call blocks); in the browser at a later turn
// of the page's event loop. After cancel() a native call hears "cancelled" and a browser's nothing.
//
// Every answer is read field by field: an answer that is too large, too deeply nested, not JSON
// where JSON is due, or with a field of the wrong type or form is logged as an error naming the
// request and the field, and comes back as not reached (status 0), as if the server were away.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gameservices/BoardPage.h"
#include "platform/gameservices/ServicesTransport.h"

namespace platform {

class ServicesApi {
  public:
    using Timeouts = ServicesTransport::Timeouts;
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

    template <class R>
    using Then = std::function<void(R)>;

    void signUp(const std::string& name, Then<SignUpReply> then);
    void player(const std::string& playerId, Then<PlayerReply> then);
    void rename(const std::string& playerId, const std::string& token, const std::string& name,
                Then<Reply> then);
    void postScore(const std::string& board, const std::string& playerId, const std::string& token,
                   int64_t score, Then<Reply> then);
    void top(const std::string& board, int limit, Then<TopReply> then);
    void standing(const std::string& board, const std::string& playerId, int neighbours,
                  Then<StandingReply> then);

    // From any thread: ends the request under way at once and refuses every later one (quitting).
    void cancel();

    // Percent-encodes a path segment ("Top Score" -> "Top%20Score").
    static std::string encodeSegment(const std::string& s);

  private:
    std::unique_ptr<ServicesTransport> transport_;  // none for an address the client cannot use
};

}  // namespace platform
