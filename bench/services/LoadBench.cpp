// Drives a running tumbrelix-services with many keep-alive clients at once: first score posts, then
// leaderboard reads (top 10 and a player's own standing, in turn), each phase bounded in time and in
// requests, and prints the rate and latency percentiles of each. --phase runs one of them alone
// (each client's player has a score first, so that his standing reads what it would after posts).
//   services_load --port N [--host H] [--clients 64] [--seconds 5] [--max-requests 1000000]
//                 [--phase posts|reads|both]
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    std::string host = "127.0.0.1";
    int port = 0;
    int clients = 64;
    double seconds = 5;
    long maxRequests = 1'000'000;
    std::string phase = "both";
};

struct Player {
    std::string id;
    std::string token;
};

struct PhaseResult {
    long requests = 0;
    long failures = 0;
    double seconds = 0;
    std::vector<double> latenciesMs;
};

httplib::Client connect(const Options& options) {
    httplib::Client client(options.host, options.port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    return client;
}

// Each client thread runs `request` until the time or the shared request budget is spent.
template <class Request>
PhaseResult runPhase(const Options& options, const std::vector<Player>& players, Request request) {
    std::atomic<long> budget = options.maxRequests;
    std::vector<PhaseResult> perClient(options.clients);
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::duration<double>(options.seconds);
    std::vector<std::thread> threads;
    threads.reserve(options.clients);
    for (int c = 0; c < options.clients; ++c) {
        threads.emplace_back([&, c] {
            httplib::Client client = connect(options);
            PhaseResult& mine = perClient[c];
            mine.latenciesMs.reserve(100'000);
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
    for (std::thread& t : threads) t.join();
    PhaseResult total;
    total.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (PhaseResult& r : perClient) {
        total.requests += r.requests;
        total.failures += r.failures;
        total.latenciesMs.insert(total.latenciesMs.end(), r.latenciesMs.begin(), r.latenciesMs.end());
    }
    std::sort(total.latenciesMs.begin(), total.latenciesMs.end());
    return total;
}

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
    for (int c = 0; c < options.clients; ++c) {
        auto res = setup.Post("/v1/players", nlohmann::json{{"name", "Load " + std::to_string(c)}}.dump(),
                              "application/json");
        if (!res || res->status != 201) {
            std::fprintf(stderr, "services_load: sign-up failed (%d)\n", res ? res->status : 0);
            return 1;
        }
        auto body = nlohmann::json::parse(res->body, nullptr, false);
        players.push_back({body.value("playerId", ""), body.value("token", "")});
        if (options.phase == "reads" &&
            !checked(setup.Post(scores, {{"Authorization", "Bearer " + players.back().token}},
                                nlohmann::json{{"playerId", players.back().id}, {"score", 1000}}.dump(),
                                "application/json"),
                     "first post"))
            return 1;
    }

    PhaseResult posts, reads;
    if (options.phase != "reads") {
        posts = runPhase(options, players, [&](httplib::Client& client, const Player& p, long i) {
            const httplib::Headers headers{{"Authorization", "Bearer " + p.token}};
            const std::string body = nlohmann::json{{"playerId", p.id}, {"score", 1000 + i}}.dump();
            auto res = client.Post(scores, headers, body, "application/json");
            return checked(res, "post");
        });
        report("posts", posts, options.clients);
    }
    if (options.phase == "posts") return posts.failures == 0 ? 0 : 1;

    reads = runPhase(options, players, [&](httplib::Client& client, const Player& p, long i) {
        auto res = (i % 2 == 0) ? client.Get("/v1/boards/Top%20Score/top?limit=10")
                                : client.Get("/v1/boards/Top%20Score/players/" + p.id + "?neighbours=2");
        return checked(res, "read");
    });
    report("reads", reads, options.clients);
    return posts.failures == 0 && reads.failures == 0 ? 0 : 1;
}
