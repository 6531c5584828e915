#pragma once
// A loopback client that writes bytes exactly as given and reads what comes back: for what an HTTP
// library would never send (broken framing, pipelined requests, a half-close, a trickle, silence).
#include <string>
#include <string_view>
#include <vector>

namespace services::test {

class RawConnection {
  public:
    explicit RawConnection(int port);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return fd_ >= 0; }
    // False once the server no longer takes bytes (it closed or reset the connection).
    bool send(std::string_view bytes);
    void shutdownWrite();
    // Everything the server sends until it closes the connection or timeoutMs passes.
    std::string readUntilClosed(int timeoutMs);
    // True when the server closed (or reset) the connection within timeoutMs; what it sent before
    // is dropped.
    bool closedWithin(int timeoutMs);

  private:
    int fd_ = -1;
    bool closed_ = false;
};

// The status codes of the answers in what a server sent, in order ("HTTP/1.1 200 OK" and so on).
std::vector<int> statusesIn(const std::string& answers);

}  // namespace services::test
