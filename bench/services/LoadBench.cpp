// Drives a running tumbrelix-services with many keep-alive clients at once: first score posts, then
// leaderboard reads (top 10 and a player's own standing, in turn), each phase bounded in time and in
// requests, and prints the rate and latency percentiles of each. --phase runs one of them alone
// (each client's player has a score first, so that his standing reads what it would after posts).
//   services_load --port N [--host H] [--clients 64] [--seconds 5] [--max-requests 1000000]
//                 [--phase posts|reads|both]
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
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

// Settings as parse leaves them: an option not given keeps the default here. port starts at 0,
// which parse rejects, so a run must name one.
struct Options {
    std::string host = "127.0.0.1";
    int port = 0;
    int clients = 64;
    double seconds = 5;
    // A budget for each phase, shared by all its clients: runPhase starts a fresh count from it,
    // so --phase both may send up to twice this many.
    long maxRequests = 1'000'000;
    std::string phase = "both";
};

struct Player {
    std::string id;
    std::string token;
};

// Serves both as one client's tally and as the sum over all of them. seconds is filled in only for
// the sum, and only the sum's latencies are sorted, which percentile and report depend on.
struct PhaseResult {
    long requests = 0;
    long failures = 0;
    double seconds = 0;
    std::vector<double> latenciesMs;
};

// Used for the untimed setup in main, the sign-ups and first scores; the timed phases go through
// WireClient. The timeouts are in seconds.
httplib::Client connect(const Options& options) {
    httplib::Client client(options.host, options.port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    return client;
}

// A keep-alive HTTP/1.1 client that sends bytes made beforehand and reads the answer by its
// Content-Length: no more work on this side than a plain Redis client does for the same request,
// so that the loaders, on the cores the raw clients take in their turn, measure the server and not
// themselves (the HTTP library took several times a Redis client's CPU per request).
class WireClient {
  public:
    // host: an IPv4 address (or localhost).
    WireClient(const std::string& host, int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        // Loopback goes in first because inet_pton takes numeric addresses only: "localhost" skips
        // that call and keeps this value.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (host != "localhost") ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
        // Without TCP_NODELAY the kernel may hold a small request back until earlier data is
        // acknowledged, and that wait would show up as server latency.
        const int on = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd_);
            // -1 marks a client that never connected: exchange then returns 0 at once and the
            // destructor has nothing to close.
            fd_ = -1;
        }
    }
    ~WireClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    // The object owns its socket; a copy would close the same descriptor a second time.
    WireClient(const WireClient&) = delete;
    WireClient& operator=(const WireClient&) = delete;

    // The answer's status (0 when the connection failed); its body in body().
    int exchange(const std::string& request) {
        // MSG_NOSIGNAL turns a write to a connection the server has closed into an error return,
        // where SIGPIPE would end the whole process. A short send counts as a failure too.
        if (fd_ < 0 ||
            ::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
            return 0;
        // The buffer is searched before each read, so bytes already received are used before recv
        // is asked to block for more.
        std::size_t headerEnd = 0;
        while ((headerEnd = in_.find("\r\n\r\n")) == std::string::npos)
            if (!fill()) return 0;
        // In "HTTP/1.1 200 OK" the code starts at index 9, after eight characters and a space, and
        // ends before index 12; atoi stops at the space that follows.
        const int status = headerEnd > 12 ? std::atoi(in_.c_str() + 9) : 0;
        std::size_t length = 0;
        // "Content-Length: " is 16 characters long, hence the offset to the digits. The test
        // against headerEnd keeps the same text inside a body from being taken for the header.
        // With no such header the length stays 0 and the body is empty.
        if (const auto at = in_.find("Content-Length: "); at != std::string::npos && at < headerEnd)
            length = std::strtoul(in_.c_str() + at + 16, nullptr, 10);
        // The 4 is the blank line's "\r\n\r\n". With headerEnd at 120 and a length of 30, the body
        // starts at 124 and the answer ends at 154.
        const std::size_t end = headerEnd + 4 + length;
        while (in_.size() < end)
            if (!fill()) return 0;
        body_.assign(in_, headerEnd + 4, length);
        // Only this answer is removed, so that the next exchange finds its own status line at
        // index 0.
        in_.erase(0, end);
        return status;
    }
    const std::string& body() const { return body_; }

  private:
    // One blocking read of up to 16 KiB, added to in_. False means the peer closed (0) or recv
    // failed (-1); callers loop, since an answer may come in several pieces.
    bool fill() {
        char buffer[16384];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        in_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    int fd_ = -1;
    std::string in_, body_;
};

// Each client thread connects, then runs `request` until the time or the shared request budget is
// spent; the clock starts once every client is connected.
template <class Request>
PhaseResult runPhase(const Options& options, const std::vector<Player>& players, Request request) {
    std::atomic<long> budget = options.maxRequests;
    // One slot for each client, sized before any thread starts: each thread writes its own without
    // a lock, and the slots are summed only after the joins.
    std::vector<PhaseResult> perClient(options.clients);
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    Clock::time_point start;
    std::vector<std::thread> threads;
    threads.reserve(options.clients);
    for (int c = 0; c < options.clients; ++c) {
        // c is captured by value because the loop goes on changing it; the rest can be by
        // reference since every thread is joined before this function returns.
        threads.emplace_back([&, c] {
            WireClient client(options.host, options.port);
            PhaseResult& mine = perClient[c];
            // Room is made before the client reports ready, so that the vector's early growth does
            // not fall inside the timed part.
            mine.latenciesMs.reserve(100'000);
            ++ready;
            while (!go) std::this_thread::yield();
            const auto deadline = start + std::chrono::duration<double>(options.seconds);
            // fetch_sub returns the count before the subtraction: a budget of 3 hands out 3, 2 and
            // 1, and the next caller sees 0 and stops. The deadline is tested only between
            // requests, so one already sent is waited for.
            for (long i = 0; Clock::now() < deadline && budget.fetch_sub(1) > 0; ++i) {
                const auto sent = Clock::now();
                const bool ok = request(client, players[c], i);
                mine.latenciesMs.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
                ++mine.requests;
                if (!ok) ++mine.failures;
            }
        });
    }
    while (ready < options.clients) std::this_thread::yield();
    // start is a plain variable, so it must be written before go is set: the threads read it only
    // after seeing go, and the atomic makes the write visible to them.
    start = Clock::now();
    go = true;
    for (std::thread& t : threads) t.join();
    PhaseResult total;
    // Taken after the joins, so it includes requests that ran past the deadline, and the rate
    // divides by the time really spent.
    total.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (PhaseResult& r : perClient) {
        total.requests += r.requests;
        total.failures += r.failures;
        total.latenciesMs.insert(total.latenciesMs.end(), r.latenciesMs.begin(), r.latenciesMs.end());
    }
    std::sort(total.latenciesMs.begin(), total.latenciesMs.end());
    return total;
}

// p runs from 0 to 1 and the index is rounded down, without interpolation: for 200 samples, 0.99 *
// 199 = 197.01 gives index 197.
double percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    const auto index = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1));
    return sorted[index];
}

void report(const char* name, const PhaseResult& r, int clients) {
    std::printf(
        "%-6s %8ld requests in %5.2f s = %8.0f /s   p50 %6.2f ms  p99 %6.2f ms  max %7.2f ms  failed %ld"
        "  (%d clients)\n",
        name, r.requests, r.seconds, static_cast<double>(r.requests) / r.seconds,
        percentile(r.latenciesMs, 0.50), percentile(r.latenciesMs, 0.99),
        r.latenciesMs.empty() ? 0.0 : r.latenciesMs.back(), r.failures, clients);
}

// Says why the first few failed requests failed; the count is in the report.
bool checked(int status, const WireClient& client, const char* what) {
    // Shared by all client threads and both phases, so at most five of these messages appear in a
    // run.
    static std::atomic<int> told = 0;
    if (status == 200) return true;
    if (told.fetch_add(1) < 5)
        std::fprintf(stderr, "services_load: a %s failed: %d %s\n", what, status, client.body().c_str());
    return false;
}

// The overload for setup requests, with a message count of its own. A result without a response
// has no status to show, so the library's error is printed.
bool checked(const httplib::Result& res, const char* what) {
    static std::atomic<int> told = 0;
    if (res && res->status == 200) return true;
    if (told.fetch_add(1) < 5) {
        const std::string why =
            res ? std::to_string(res->status) + " " + res->body : httplib::to_string(res.error());
        std::fprintf(stderr, "services_load: a %s failed: %s\n", what, why.c_str());
    }
    return false;
}

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const char* value = argv[i + 1];
        if (option == "--host")
            options.host = value;
        else if (option == "--port")
            options.port = std::atoi(value);
        else if (option == "--clients")
            options.clients = std::atoi(value);
        else if (option == "--seconds")
            options.seconds = std::atof(value);
        else if (option == "--max-requests")
            options.maxRequests = std::atol(value);
        else if (option == "--phase")
            options.phase = value;
        else
            return false;
    }
    // atoi, atof and atol give 0 for text that is no number, so these checks also turn away input
    // such as "--port abc".
    return options.port > 0 && options.clients > 0 && options.seconds > 0 && options.maxRequests > 0 &&
           (options.phase == "posts" || options.phase == "reads" || options.phase == "both");
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fputs(
            "usage: services_load --port N [--host H] [--clients 64] [--seconds 5] [--max-requests N] "
            "[--phase posts|reads|both]\n",
            stderr);
        return 2;
    }
    const std::string scores = "/v1/boards/Top%20Score/scores";
    std::vector<Player> players;
    httplib::Client setup = connect(options);
    // One player for each client, in order: runPhase hands players[c] to client c.
    for (int c = 0; c < options.clients; ++c) {
        auto res = setup.Post("/v1/players", nlohmann::json{{"name", "Load " + std::to_string(c)}}.dump(),
                              "application/json");
        if (!res || res->status != 201) {
            std::fprintf(stderr, "services_load: sign-up failed (%d)\n", res ? res->status : 0);
            return 1;
        }
        auto body = nlohmann::json::parse(res->body, nullptr, false);
        players.push_back({body.value("playerId", ""), body.value("token", "")});
        // Needed for reads alone; with both, the posts phase gives the players their scores.
        if (options.phase == "reads" &&
            !checked(setup.Post(scores, {{"Authorization", "Bearer " + players.back().token}},
                                nlohmann::json{{"playerId", players.back().id}, {"score", 1000}}.dump(),
                                "application/json"),
                     "first post"))
            return 1;
    }

    PhaseResult posts, reads;
    if (options.phase != "reads") {
        // The score rises with the client's own request number, 1000 for the first and 1005 for
        // the sixth, so each post beats that player's previous one.
        posts = runPhase(options, players, [&](WireClient& client, const Player& p, long i) {
            const std::string body =
                R"({"playerId":")" + p.id + R"(","score":)" + std::to_string(1000 + i) + "}";
            const std::string request =
                "POST " + scores + " HTTP/1.1\r\nHost: " + options.host + "\r\nAuthorization: Bearer " +
                p.token +
                "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\n\r\n" + body;
            return checked(client.exchange(request), client, "post");
        });
        report("posts", posts, options.clients);
    }
    if (options.phase == "posts") return posts.failures == 0 ? 0 : 1;

    // The same bytes for every client, so they are built once, outside the timed loop.
    const std::string top =
        "GET /v1/boards/Top%20Score/top?limit=10 HTTP/1.1\r\nHost: " + options.host + "\r\n\r\n";
    reads = runPhase(options, players, [&](WireClient& client, const Player& p, long i) {
        // Even requests read the top 10 and odd ones the player's standing, so each client
        // alternates between them.
        if (i % 2 == 0) return checked(client.exchange(top), client, "read");
        const std::string standing = "GET /v1/boards/Top%20Score/players/" + p.id +
                                     "?neighbours=2 HTTP/1.1\r\nHost: " + options.host + "\r\n\r\n";
        return checked(client.exchange(standing), client, "read");
    });
    report("reads", reads, options.clients);
    // When only reads ran, posts is still empty and its zero failures leave the exit code to the
    // reads.
    return posts.failures == 0 && reads.failures == 0 ? 0 : 1;
}
