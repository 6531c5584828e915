// How long a health check waits while a crowd of clients holds connections open and sends nothing
// (idle) or a header byte every 2 s (slow), the way a client that needs no account can starve a
// server. Connections the server closes are opened again, so the crowd keeps its size throughout.
//   services_slow_clients --port N [--idle 2000] [--slow 200] [--seconds 10] [--interval-ms 20]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    int port = 0;
    int idle = 2000;
    int slow = 200;
    double seconds = 10;
    int intervalMs = 20;
};

int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

struct Crowd {
    struct Member {
        int fd = -1;
        bool slow = false;
        Clock::time_point nextByte;
    };
    std::vector<Member> members;
    long reopened = 0;

    void open(Member& m, int port) {
        if (m.fd >= 0) ::close(m.fd);
        m.fd = connectTo(port);
        if (m.slow && m.fd >= 0) {
            const char head[] = "GET /v1/health HTTP/1.1\r\nX-Slow: ";
            (void)!::send(m.fd, head, sizeof head - 1, MSG_NOSIGNAL);
        }
        m.nextByte = Clock::now() + std::chrono::seconds(2);
    }

    // One turn: reopen what the server closed, trickle the slow ones' byte; at most timeoutMs.
    void step(int port, int timeoutMs) {
        std::vector<pollfd> fds(members.size());
        for (std::size_t i = 0; i < members.size(); ++i) fds[i] = {members[i].fd, POLLIN, 0};
        ::poll(fds.data(), fds.size(), timeoutMs);
        const auto now = Clock::now();
        for (std::size_t i = 0; i < members.size(); ++i) {
            Member& m = members[i];
            bool closed = m.fd < 0 || (fds[i].revents & (POLLERR | POLLHUP)) != 0;
            if (!closed && (fds[i].revents & POLLIN) != 0) {
                char drain[4096];
                closed = ::recv(m.fd, drain, sizeof drain, 0) <= 0;  // an answer (408) is a close too
            }
            if (!closed && m.slow && now >= m.nextByte) {
                closed = ::send(m.fd, "a", 1, MSG_NOSIGNAL) != 1;
                m.nextByte = now + std::chrono::seconds(2);
            }
            if (closed) {
                open(m, port);
                ++reopened;
            }
        }
    }
};

// One health check on a fresh connection, as a load balancer makes it; milliseconds, or -1.
double healthCheck(int port) {
    const auto start = Clock::now();
    const int fd = connectTo(port);
    if (fd < 0) return -1;
    const char ask[] = "GET /v1/health HTTP/1.1\r\nHost: bench\r\nConnection: close\r\n\r\n";
    if (::send(fd, ask, sizeof ask - 1, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof ask - 1)) {
        ::close(fd);
        return -1;
    }
    std::string answer;
    char chunk[512];
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, 10'000) > 0) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        answer.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!answer.starts_with("HTTP/1.1 200")) return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    return sorted[static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1))];
}

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const char* value = argv[i + 1];
        if (option == "--port")
            options.port = std::atoi(value);
        else if (option == "--idle")
            options.idle = std::atoi(value);
        else if (option == "--slow")
            options.slow = std::atoi(value);
        else if (option == "--seconds")
            options.seconds = std::atof(value);
        else if (option == "--interval-ms")
            options.intervalMs = std::atoi(value);
        else
            return false;
    }
    return options.port > 0 && options.idle >= 0 && options.slow >= 0 && options.seconds > 0 &&
           options.intervalMs > 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fputs(
            "usage: services_slow_clients --port N [--idle 2000] [--slow 200] [--seconds 10] "
            "[--interval-ms 20]\n",
            stderr);
        return 2;
    }
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    Crowd crowd;
    crowd.members.resize(static_cast<std::size_t>(options.idle) + static_cast<std::size_t>(options.slow));
    int opened = 0;
    for (std::size_t i = 0; i < crowd.members.size(); ++i) {
        crowd.members[i].slow = i >= static_cast<std::size_t>(options.idle);
        crowd.open(crowd.members[i], options.port);
        if (crowd.members[i].fd >= 0) ++opened;
    }
    std::printf("services_slow_clients: %d of %d connections open (%d idle, %d slow)\n", opened,
                options.idle + options.slow, options.idle, options.slow);

    // The first check queues behind the crowd's own connections, still waiting to be accepted: it is
    // reported on its own, the steady state after it.
    const double first = healthCheck(options.port);
    std::printf("health  first check, behind the crowd's connecting: %.2f ms\n", first);

    std::atomic<bool> done = false;
    std::thread keeper([&] {
        while (!done) crowd.step(options.port, 100);
    });
    std::vector<double> latencies;
    int failed = 0;
    double slowest = 0;
    double slowestAt = 0;  // seconds from the start: shows whether it came with a wave of reconnects
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(options.seconds);
    while (Clock::now() < end) {
        const double at = std::chrono::duration<double>(Clock::now() - start).count();
        const double ms = healthCheck(options.port);
        if (ms < 0)
            ++failed;
        else
            latencies.push_back(ms);
        if (ms > slowest) {
            slowest = ms;
            slowestAt = at;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(options.intervalMs));
    }
    done = true;
    keeper.join();
    std::sort(latencies.begin(), latencies.end());
    std::printf(
        "health  %zu checks in %.0f s   p50 %6.2f ms  p99 %6.2f ms  max %7.2f ms (at %.1f s)  failed %d  "
        "(reopened %ld closed connections)\n",
        latencies.size(), options.seconds, percentile(latencies, 0.5), percentile(latencies, 0.99), slowest,
        slowestAt, failed, crowd.reopened);
    return failed == 0 ? 0 : 1;
}
