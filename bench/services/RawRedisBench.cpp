// The yardstick for services_load: the same Redis commands a request costs the server (the token
// lookup, the rate bucket, the post with its replica wait; the read scripts), sent by the server's
// own store code from CLIENTS threads straight to Redis, with no HTTP in between. The ratio of the
// two runs is what the server adds.
//   services_raw_redis --redis-port N [--clients 64] [--seconds 5] [--replica-acks 0]
//                      [--read-replica PORT]...
#include "services/RateLimit.h"
#include "services/Redis.h"
#include "services/Store.h"
#include "services/Tokens.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace services;

struct Options {
    int redisPort = 0;
    int clients = 64;
    double seconds = 5;
    int replicaAcks = 0;
    std::vector<int> readReplicas;
};

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (option == "--redis-port")
            options.redisPort = value;
        else if (option == "--clients")
            options.clients = value;
        else if (option == "--seconds")
            options.seconds = std::atof(argv[i + 1]);
        else if (option == "--replica-acks")
            options.replicaAcks = value;
        else if (option == "--read-replica")
            options.readReplicas.push_back(value);
        else
            return false;
    }
    return options.redisPort > 0 && options.clients > 0 && options.seconds > 0;
}

template <class Work>
void phase(const char* name, const Options& options, Work work) {
    std::atomic<long> done{0}, failed{0};
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::duration<double>(options.seconds);
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(options.clients));
    for (int c = 0; c < options.clients; ++c)
        threads.emplace_back([&, c] {
            for (long i = 0; Clock::now() < deadline; ++i) {
                if (!work(c, i)) ++failed;
                ++done;
            }
        });
    for (std::thread& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("raw %-6s %8ld requests in %5.2f s = %8.0f /s   failed %ld  (%d clients)\n", name,
                done.load(), seconds, static_cast<double>(done.load()) / seconds, failed.load(),
                options.clients);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options) || !initTokens()) {
        std::fputs(
            "usage: services_raw_redis --redis-port N [--clients 64] [--seconds 5] [--replica-acks N] "
            "[--read-replica PORT]...\n",
            stderr);
        return 2;
    }
    RedisPool primary(RedisAddress{"127.0.0.1", options.redisPort, "", 2000});
    std::vector<std::unique_ptr<RedisPool>> replicaPools;
    std::vector<RedisPool*> replicas;
    for (int port : options.readReplicas) {
        replicaPools.push_back(std::make_unique<RedisPool>(RedisAddress{"127.0.0.1", port, "", 2000}));
        replicas.push_back(replicaPools.back().get());
    }
    Store store(primary, replicas, ReplicaAcks{options.replicaAcks, 500});
    RateLimiter limiter(store);
    const BucketRule generous{1e9, 1e9};

    std::vector<Credentials> players;
    for (int c = 0; c < options.clients; ++c) {
        players.push_back(newCredentials());
        if (store.createPlayer(players.back(), "Raw " + std::to_string(c)).outcome != Outcome::Ok) {
            std::fputs("services_raw_redis: Redis refused a player\n", stderr);
            return 1;
        }
    }
    const std::string board = "Top Score";
    phase("posts", options, [&](int c, long i) {
        const Credentials& p = players[static_cast<std::size_t>(c)];
        return store.playerOfToken(p.tokenHash).outcome == Outcome::Ok &&
               limiter.take("player:" + p.playerId, generous).outcome == Outcome::Ok &&
               store.postScore(board, p.playerId, 1000 + i).outcome == Outcome::Ok;
    });
    phase("reads", options, [&](int c, long i) {
        if (i % 2 == 0) return store.top(board, 10).outcome == Outcome::Ok;
        return store.standing(board, players[static_cast<std::size_t>(c)].playerId, 2).outcome == Outcome::Ok;
    });
    return 0;
}
