// How the game-services client's requests travel: one HTTP exchange at a time, whole or not at
// all, within a deadline for the whole exchange and the answer size cap. A native build sends each
// over cpp-httplib, blocking the worker thread it is called on (ServicesTransportHttp.cpp); a
// browser build hands it to the page's fetch and returns at once (ServicesTransportFetch.cpp).
//
// `done` hears the exchange once: natively before send() returns, on the caller's thread; in the
// browser never during send(), but at a later turn of the page's event loop, between frames. After
// cancel() every request under way ends at once and later ones are refused: natively `done` hears
// "cancelled"; in the browser `done` is dropped unheard, since its owner is going away.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform {

class ServicesTransport {
  public:
    struct Timeouts {
        int connectMs = 2000;
        int readMs = 3000;   // for each wait on the socket
        int totalMs = 5000;  // for the whole request: a server that trickles its answer is cut off
    };
    struct Request {
        std::string method;
        std::string path;   // with its query
        std::string token;  // sent as a bearer token when not empty
        std::string body;   // JSON, sent when not empty
    };
    struct Exchange {
        int status = 0;         // 0: no answer (not reached, time-out, cancelled, too large)
        std::string body;       // the answer as it came, when there was one
        std::string error;      // why there was none
        bool tooLarge = false;  // refused for its size: the answer misfits rather than went missing
    };
    using Done = std::function<void(Exchange)>;

    ServicesTransport(const std::string& host, int port, Timeouts timeouts);
    ~ServicesTransport();
    ServicesTransport(const ServicesTransport&) = delete;
    ServicesTransport& operator=(const ServicesTransport&) = delete;

    void send(const Request& request, const Done& done);
    // From any thread (natively): see above.
    void cancel();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
