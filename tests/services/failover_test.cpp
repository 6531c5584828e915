// The primary Redis killed outright while clients post: the sentinels promote a replica, the server
// finds it without a restart, and nothing it acknowledged is lost. Reads go on meanwhile from the
// replicas.
#include "tests/services/ServiceProcesses.h"

#include "services/Redis.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>

namespace services::test {
namespace {

using Clock = std::chrono::steady_clock;

// Opens a connection for this one command and drops it afterwards. A port where nothing answers
// gives nullopt, so callers can poll processes that are still starting.
std::optional<RedisReply> ask(int port, const RedisCommand& command) {
    std::string error;
    auto connection = RedisConnection::open({"127.0.0.1", port, "", 1000}, error);
    if (!connection) return std::nullopt;
    return connection->run(command);
}

// Polls on the calling thread, about every 50 ms. The deadline is only looked at between calls, so
// a slow condition can overrun it, and a condition that comes true during the last sleep is still
// reported as false.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds most) {
    const auto deadline = Clock::now() + most;
    while (Clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Counts the entries of a SENTINEL listing, one per process. No answer or an error reply counts as
// 0, which the waiting caller takes as not ready yet. The name tumbrelix must match the one in the
// configuration startSentinel writes.
std::size_t listedCount(int sentinelPort, const std::string& what) {
    auto reply = ask(sentinelPort, {"SENTINEL", what, "tumbrelix"});
    return reply && reply->type == RedisReply::Type::Array ? reply->elements.size() : 0;
}

// One primary, two replicas, three sentinels and the server. Their order of starting matters,
// because ports are chosen at start: the replicas and the sentinels need the primary's, and the
// server needs them all.
class FailoverTest : public ::testing::Test {
  protected:
    // The folder names, the connected_slaves:2 text and the list of logs spell this number out
    // too, so they have to change with it.
    static constexpr int replicaCount = 2;

    void SetUp() override {
        ASSERT_FALSE(folder_.path().empty());
        for (const char* name : {"primary", "replica0", "replica1"})
            std::filesystem::create_directory(folder_.path() / name);
        // Any of them may become the primary: none waits for more replicas before a full sync.
        primary_ = std::make_unique<RedisProcess>(
            folder_.path() / "primary", std::vector<std::string>{"--repl-diskless-sync-delay", "0"});
        ASSERT_TRUE(primary_->start());
        for (int i = 0; i < replicaCount; ++i) {
            replicas_[i] = std::make_unique<RedisProcess>(
                folder_.path() / ("replica" + std::to_string(i)),
                std::vector<std::string>{"--repl-diskless-sync-delay", "0", "--replicaof", "127.0.0.1",
                                         std::to_string(primary_->port())});
            ASSERT_TRUE(replicas_[i]->start());
        }
        // Sentinels learn of replicas by asking the primary, so both must be attached before the
        // sentinels can list them.
        ASSERT_TRUE(waitUntil(
            [&] {
                auto info = ask(primary_->port(), {"INFO", "replication"});
                return info && info->text.find("connected_slaves:2") != std::string::npos;
            },
            std::chrono::seconds(10)));

        for (int i = 0; i < 3; ++i) ASSERT_TRUE(startSentinel(i));
        // A failover needs the sentinels to know each other (they meet through the primary, every
        // 2 s) and the replicas.
        ASSERT_TRUE(waitUntil(
            [&] {
                // Every sentinel has to be ready, not just one. Each lists the others without
                // itself, hence 2 for three sentinels.
                for (int port : sentinelPorts_)
                    if (listedCount(port, "sentinels") != 2 || listedCount(port, "replicas") != replicaCount)
                        return false;
                return true;
            },
            std::chrono::seconds(15)))
            << "the sentinels did not find each other";

        // The writers sign up and post without pause from one address. With ordinary limits they
        // would be turned away for their rate, and the test would count those answers as
        // unexpected.
        std::vector<std::string> options{
            "--signup-burst",     "1000000000", "--signup-per-second", "1000000000",
            "--rate-burst",       "1000000000", "--rate-per-second",   "1000000000",
            "--redis-timeout-ms", "1000"};
        for (int port : sentinelPorts_) {
            options.push_back("--sentinel");
            options.push_back("127.0.0.1:" + std::to_string(port));
        }
        for (const auto& replica : replicas_) {
            options.push_back("--read-replica");
            options.push_back("127.0.0.1:" + std::to_string(replica->port()));
        }
        // The server is told only the first primary's port; after the kill it has to get the new
        // one from the sentinels.
        ASSERT_TRUE(server_.start(primary_->port(), options)) << "tumbrelix-services did not start";
    }

    // Runs after a failed SetUp too. The logs must be printed here, because the folder holding
    // them is removed with the fixture.
    void TearDown() override {
        if (!HasFailure()) return;
        for (const char* log : {"server.log", "sentinel0.log", "sentinel1.log", "primary/redis.log",
                                "replica0/redis.log", "replica1/redis.log"}) {
            std::ifstream in(folder_.path() / log);
            std::cerr << "---- " << log << "\n" << in.rdbuf() << "\n";
        }
    }

    // Writes the configuration, starts redis-server in sentinel mode and waits for it to answer.
    // Each sentinel needs a file of its own, as it rewrites that file with what it learns.
    bool startSentinel(int i) {
        sentinelPorts_[i] = freeLoopbackPort();
        const auto conf = folder_.path() / ("sentinel" + std::to_string(i) + ".conf");
        // The final 2 of the monitor line is the quorum: two of the three must agree that the
        // primary is down, after 500 ms without a valid reply. The stream is a temporary, so the
        // file is closed before the process starts.
        std::ofstream(conf) << "port " << sentinelPorts_[i] << "\nbind 127.0.0.1\ndaemonize no\n"
                            << "dir " << folder_.path().string() << "\n"
                            << "sentinel monitor tumbrelix 127.0.0.1 " << primary_->port() << " 2\n"
                            << "sentinel down-after-milliseconds tumbrelix 500\n"
                            // A failed election is tried again after twice this: within the 10 s.
                            << "sentinel failover-timeout tumbrelix 2000\n";
        if (!sentinels_[i].start({"redis-server", conf.string(), "--sentinel"},
                                 folder_.path() / ("sentinel" + std::to_string(i) + ".log"), false))
            return false;
        return waitUntil([&] { return ask(sentinelPorts_[i], {"PING"}).has_value(); },
                         std::chrono::seconds(10));
    }

    // Asks the first sentinel which primary it names now. The reply is an address and a port as
    // two texts; anything else gives 0, which is no valid port.
    int primaryPortNow() {
        auto named = ask(sentinelPorts_[0], {"SENTINEL", "get-master-addr-by-name", "tumbrelix"});
        if (!named || named->elements.size() != 2) return 0;
        return std::atoi(named->elements[1].text.c_str());
    }

    // Declared first so that it is destroyed last, after the processes writing into it have been
    // killed. The initializer of server_ also needs it to exist already.
    TemporaryFolder folder_;
    std::unique_ptr<RedisProcess> primary_;
    std::unique_ptr<RedisProcess> replicas_[replicaCount];
    ChildProcess sentinels_[3];
    int sentinelPorts_[3] = {};
    ServerProcess server_{folder_.path()};
};

TEST_F(FailoverTest, KillingThePrimaryLosesNoAcknowledgedWriteAndWritesResumeWithinTenSeconds) {
    constexpr int writers = 32;
    std::atomic<bool> stop{false};
    std::atomic<bool> killed{false};
    // Not atomic: it is written under the mutex before killed becomes true, and record reads it
    // under the same mutex once it has seen killed.
    Clock::time_point killedAt;
    // Guards the two maps, the two time points, both counters and killedAt while the threads run.
    std::mutex mutex;
    std::map<std::string, std::string> signedUp;  // acknowledged: id -> name
    std::map<std::string, long long> bestPosted;  // acknowledged: id -> highest score
    std::optional<Clock::time_point> firstRefused, firstWriteAfter;
    int refusedWithoutRetryAfter = 0, unexpected = 0;

    // Sorts one answer and tells the caller whether it was acknowledged. A request with no answer
    // at all has status 0 and counts as unexpected. The lock is released on return, so a writer
    // can take it again to note the score.
    auto record = [&](const httplib::Result& result, Clock::time_point started, int expected) {
        const auto now = Clock::now();
        const int status = result ? result->status : 0;
        std::lock_guard lock(mutex);
        if (status == expected) {
            // Only a request sent after the kill proves recovery. One sent 5 ms before it and
            // answered 3 ms after may have been served by the old primary.
            if (killed && started > killedAt && !firstWriteAfter) firstWriteAfter = now;
            return true;
        }
        // A 503 is the proper answer while there is no primary, as long as it says when to try
        // again.
        if (status == 503) {
            if (killed && !firstRefused) firstRefused = now;
            if (!result->has_header("Retry-After")) ++refusedWithoutRetryAfter;
        } else {
            ++unexpected;
        }
        return false;
    };

    std::vector<std::thread> threads;
    threads.reserve(writers);
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([&, w] {
            httplib::Client client = server_.client();
            std::string id, token;
            long long score = 0;
            // With every request accepted, round 0 signs up, rounds 1 to 9 post and round 10 signs
            // up anew, so both kinds of write are under way when the primary dies. Until a first
            // sign-up succeeds, each round tries one.
            for (int n = 0; !stop; ++n) {
                const auto started = Clock::now();
                if (id.empty() || n % 10 == 0) {
                    // Thread 3 in round 20 uses "3-20W". No two attempts share a name, so the
                    // check at the end would notice a name stored under the wrong id.
                    const std::string name = std::to_string(w) + "-" + std::to_string(n) + "W";
                    auto r =
                        client.Post("/v1/players", nlohmann::json{{"name", name}}.dump(), "application/json");
                    if (record(r, started, 201)) {
                        auto body = nlohmann::json::parse(r->body);
                        id = body["playerId"];
                        token = body["token"];
                        score = 0;
                        std::lock_guard lock(mutex);
                        signedUp[id] = name;
                    }
                    continue;
                }
                // Raised even if the post is then refused, so each acknowledged score is higher
                // than the player's earlier ones and can simply overwrite the entry in bestPosted.
                ++score;
                auto r = client.Post("/v1/boards/Top%20Score/scores", {{"Authorization", "Bearer " + token}},
                                     nlohmann::json{{"playerId", id}, {"score", score}}.dump(),
                                     "application/json");
                if (record(r, started, 200)) {
                    std::lock_guard lock(mutex);
                    bestPosted[id] = score;
                }
            }
        });
    std::atomic<int> reads{0}, readsRefused{0};
    std::thread reader([&] {
        httplib::Client client = server_.client();
        while (!stop) {
            auto r = client.Get("/v1/boards/Top%20Score/top");
            ++reads;
            // A read without any answer counts as refused too.
            if (!r || r->status != 200) ++readsRefused;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });

    std::this_thread::sleep_for(std::chrono::seconds(1));
    {
        // The time is stored before killed is set, so no thread can see the flag with the time
        // still unset.
        std::lock_guard lock(mutex);
        killedAt = Clock::now();
    }
    // Set before the signal goes out, so that a refusal arriving at once is not missed.
    killed = true;
    primary_->kill();  // SIGKILL
    // Waits longer than the 10 s allowed, so that a recovery after 12 s is reported with its time
    // and not as no recovery at all.
    const bool resumed = waitUntil(
        [&] {
            std::lock_guard lock(mutex);
            return firstWriteAfter.has_value();
        },
        std::chrono::seconds(15));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // a moment of writes through the new one
    stop = true;
    // Every thread is joined before the first ASSERT, which returns from the test on failure;
    // destroying a running std::thread would end the program. From here on the maps need no lock.
    for (std::thread& t : threads) t.join();
    reader.join();

    // Milliseconds from the kill, or -1 if it never happened. Since -1 would pass the 10 s limit,
    // resumed is asserted first.
    auto ms = [&](const std::optional<Clock::time_point>& t) {
        return t ? std::chrono::duration_cast<std::chrono::milliseconds>(*t - killedAt).count() : -1;
    };
    std::cout << "failover: first 503 after " << ms(firstRefused) << " ms, first write after "
              << ms(firstWriteAfter) << " ms; " << signedUp.size() << " sign-ups and " << bestPosted.size()
              << " players' posts acknowledged; " << reads << " reads, " << readsRefused << " refused\n";
    ASSERT_TRUE(resumed) << "no write went through in 15 s after the primary was killed";
    EXPECT_LT(ms(firstWriteAfter), 10'000);
    EXPECT_EQ(refusedWithoutRetryAfter, 0);
    EXPECT_EQ(unexpected, 0);
    EXPECT_EQ(readsRefused, 0) << "the replicas serve reads while there is no primary";

    // Straight from the promoted replica: every acknowledged sign-up and score is there.
    const int promoted = primaryPortNow();
    // The old port would mean that the sentinel still names the killed primary; 0, that it gave no
    // usable answer.
    ASSERT_NE(promoted, primary_->port());
    ASSERT_NE(promoted, 0);
    std::string error;
    auto redis = RedisConnection::open({"127.0.0.1", promoted, "", 2000}, error);
    ASSERT_TRUE(redis) << error;
    int missing = 0, lower = 0;
    for (const auto& [id, name] : signedUp) {
        auto stored = redis->run({"HGET", "player:" + id, "name"});
        if (!stored || stored->text != name) ++missing;
    }
    // The stored score may be higher than the acknowledged one, because a write can take effect
    // although its client was refused. Only a lower or absent score is a loss: with 7
    // acknowledged, 8 passes and 6 does not. A player not on the board gives a null reply, which
    // is not a String and is counted.
    for (const auto& [id, best] : bestPosted) {
        auto stored = redis->run({"ZSCORE", "board:Top Score", id});
        if (!stored || stored->type != RedisReply::Type::String || std::atoll(stored->text.c_str()) < best)
            ++lower;
    }
    EXPECT_EQ(missing, 0) << "of " << signedUp.size() << " acknowledged sign-ups";
    EXPECT_EQ(lower, 0) << "of " << bestPosted.size() << " players' acknowledged scores";
}

}  // namespace
}  // namespace services::test
