/*
 * Writes raw bytes to a loopback socket and gathers what comes back until the peer closes or a
 * deadline passes. The object owns its descriptor from construction to destruction; -1 means it
 * never connected, and each operation checks for that. Once a read has seen the end, closed_ stays
 * set and later reads return at once.
 */
#include "tests/services/RawConnection.h"

#include "tests/services/ServiceProcesses.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace services::test {

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as waiting forever.
int millisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

RawConnection::RawConnection(int port) : fd_(connectLoopback(port)) {}

RawConnection::~RawConnection() {
    if (fd_ >= 0) ::close(fd_);
}

bool RawConnection::send(std::string_view bytes) {
    while (fd_ >= 0 && !bytes.empty()) {
        // May take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer into
        // an error instead of a SIGPIPE that would end the test program.
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return fd_ >= 0;
}

void RawConnection::shutdownWrite() {
    if (fd_ >= 0) ::shutdown(fd_, SHUT_WR);
}

std::string RawConnection::readUntilClosed(int timeoutMs) {
    std::string received;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (fd_ >= 0 && !closed_) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, millisecondsLeft(deadline)) <= 0) break;
        char chunk[4096];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        // 0 is an orderly close, below 0 an error such as a reset; both count as closed.
        if (n <= 0) {
            closed_ = true;
            break;
        }
        received.append(chunk, static_cast<std::size_t>(n));
    }
    return received;
}

bool RawConnection::closedWithin(int timeoutMs) {
    readUntilClosed(timeoutMs);
    return closed_;
}

std::vector<int> statusesIn(const std::string& answers) {
    std::vector<int> statuses;
    for (std::size_t at = answers.find("HTTP/1."); at != std::string::npos;
         at = answers.find("HTTP/1.", at + 1)) {
        // A status line follows the previous answer's body directly (bodies end without a newline).
        if (at + 13 <= answers.size() && answers[at + 8] == ' ' && answers[at + 12] == ' ')
            statuses.push_back(std::atoi(answers.c_str() + at + 9));
    }
    return statuses;
}

}  // namespace services::test
