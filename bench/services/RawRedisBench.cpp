// The yardstick for services_load: CLIENTS plain Redis clients, each on connections of its own,
// sending the commands a request costs the server, with no HTTP in between. A post is the post's
// script and, when replicas must confirm it, the client's own WAIT; a read is one of the read
// scripts, the reads going round the primary and the replicas. The ratio of the two runs is what
// the server adds (or saves: it sends the posts in flight together, under one WAIT).
//   services_raw_redis --redis-port N [--clients 64] [--seconds 5] [--replica-acks 0]
//                      [--read-replica PORT]... [--phase posts|reads|both]
#include "services/BoardScripts.h"
#include "services/Redis.h"
#include "services/Tokens.h"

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
    std::string phase = "both";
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
        else if (option == "--phase")
            options.phase = argv[i + 1];
        else
            return false;
    }
    return options.redisPort > 0 && options.clients > 0 && options.seconds > 0 &&
           (options.phase == "posts" || options.phase == "reads" || options.phase == "both");
}

std::unique_ptr<RedisConnection> open(int port) {
    std::string error;
    auto connection = RedisConnection::open({"127.0.0.1", port, "", 2000}, error);
    if (!connection) std::fprintf(stderr, "services_raw_redis: %s\n", error.c_str());
    return connection;
}

// The script by its name, and by its text once when this Redis has not seen it.
std::optional<std::vector<RedisReply>> runScript(RedisConnection& redis, const LuaScript& lua,
                                                 std::vector<std::string> keysAndArgs, std::size_t keys,
                                                 bool readOnly, const RedisCommand* after) {
    RedisCommand command{readOnly ? "EVALSHA_RO" : "EVALSHA", lua.sha1, std::to_string(keys)};
    command.insert(command.end(), keysAndArgs.begin(), keysAndArgs.end());
    std::vector<RedisCommand> commands{command};
    if (after != nullptr) commands.push_back(*after);
    auto replies = redis.pipeline(commands);
    if (replies && replies->front().isError() && replies->front().text.starts_with("NOSCRIPT")) {
        commands[0][0] = readOnly ? "EVAL_RO" : "EVAL";
        commands[0][1] = lua.source;
        replies = redis.pipeline(commands);
    }
    return replies;
}

// Each client thread has connections of its own, made before the clock starts.
template <class Work>
void phase(const char* name, const Options& options, const std::vector<int>& ports, Work work) {
    std::atomic<long> done{0}, failed{0};
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(options.clients));
    Clock::time_point start;
    for (int c = 0; c < options.clients; ++c)
        threads.emplace_back([&, c] {
            std::vector<std::unique_ptr<RedisConnection>> redis;
            redis.reserve(ports.size());
            for (int port : ports) redis.push_back(open(port));
            ++ready;
            while (!go) std::this_thread::yield();
            const auto deadline = start + std::chrono::duration<double>(options.seconds);
            long mine = 0, mineFailed = 0;
            for (long i = 0; Clock::now() < deadline; ++i) {
                if (!work(redis, c, i)) ++mineFailed;
                ++mine;
            }
            done += mine;
            failed += mineFailed;
        });
    while (ready < options.clients) std::this_thread::yield();
    start = Clock::now();
    go = true;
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
            "[--read-replica PORT]... [--phase posts|reads|both]\n",
            stderr);
        return 2;
    }
    // The players, made as a sign-up makes them: a record and a token.
    std::vector<Credentials> players;
    auto setup = open(options.redisPort);
    if (!setup) return 1;
    for (int c = 0; c < options.clients; ++c) {
        players.push_back(newCredentials());
        const Credentials& p = players.back();
        // A score, too: a standing read reads what it would after posts.
        auto made = setup->pipeline({{"HSET", "player:" + p.playerId, "name", "Raw " + std::to_string(c)},
                                     {"SET", "token:" + p.tokenHash, p.playerId},
                                     {"ZADD", "board:Top Score", "1000", p.playerId}});
        if (!made || (*made)[0].isError() || (*made)[1].isError() || (*made)[2].isError()) {
            std::fputs("services_raw_redis: Redis refused a player\n", stderr);
            return 1;
        }
    }
    const std::string board = "board:Top Score";
    const RedisCommand wait{"WAIT", std::to_string(options.replicaAcks), "500"};

    if (options.phase != "reads")
        phase("posts", options, {options.redisPort}, [&](auto& redis, int c, long i) {
            const Credentials& p = players[static_cast<std::size_t>(c)];
            auto replies = runScript(*redis[0], postScript(),
                                     {"token:" + p.tokenHash, "rate:player:" + p.playerId, board, p.playerId,
                                      std::to_string(1000 + i), "1000000000", "1000000000"},
                                     3, false, options.replicaAcks > 0 ? &wait : nullptr);
            if (!replies || replies->front().isError()) return false;
            return options.replicaAcks == 0 || replies->back().integer >= options.replicaAcks;
        });
    if (options.phase != "posts") {
        // The reads go round the primary and the replicas, as the server sends them.
        std::vector<int> targets{options.redisPort};
        targets.insert(targets.end(), options.readReplicas.begin(), options.readReplicas.end());
        phase("reads", options, targets, [&](auto& redis, int c, long i) {
            RedisConnection& target = *redis[static_cast<std::size_t>(i + c) % redis.size()];
            const Credentials& p = players[static_cast<std::size_t>(c)];
            auto replies =
                i % 2 == 0 ? runScript(target, topScript(), {board, "10"}, 1, true, nullptr)
                           : runScript(target, standingScript(),
                                       {board, "player:" + p.playerId, p.playerId, "2"}, 2, true, nullptr);
            return replies && !replies->front().isError();
        });
    }
    return 0;
}
