// A Redis that answers but takes no writes: the health check says so, each refused write says why,
// and a sign-up refused half-way leaves nothing behind.
#include "tests/services/ServiceFixture.h"

#include "tests/services/RawConnection.h"

#include "services/Redis.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace services::test {
namespace {

class StoreRefusalTest : public ServiceTest {
  protected:
    // Commands to the test's Redis, straight, as its operator would give them.
    RedisReply redis(const RedisCommand& command) {
        std::string error;
        if (!connection_) connection_ = RedisConnection::open({"127.0.0.1", redis_.port(), "", 2000}, error);
        EXPECT_TRUE(connection_) << error;
        if (!connection_) return {};
        auto reply = connection_->run(command);
        EXPECT_TRUE(reply && !reply->isError()) << command[0] << ": " << (reply ? reply->text : "no reply");
        return reply ? *reply : RedisReply{};
    }

    std::size_t keysLike(const std::string& pattern) { return redis({"KEYS", pattern}).elements.size(); }

    std::unique_ptr<RedisConnection> connection_;
};

TEST_F(StoreRefusalTest, HealthAndWritesSayWhyTheStoreTakesNoWrites) {
    const Player ada = signUp("Ada");
    ASSERT_EQ(post(ada, 5).status, 200);
    struct Case {
        std::string what;
        RedisCommand breaks, mends;
        std::string reason;
    };
    const Case cases[] = {
        {"out of memory",
         {"CONFIG", "SET", "maxmemory", "1"},
         {"CONFIG", "SET", "maxmemory", "0"},
         "out of memory"},
        {"a read-only replica",
         {"REPLICAOF", "127.0.0.1", "1"},
         {"REPLICAOF", "NO", "ONE"},
         "read-only replica"},
    };
    for (const Case& c : cases) {
        redis(c.breaks);
        const Reply health = get("/v1/health");
        EXPECT_EQ(health.status, 503) << c.what;
        EXPECT_EQ(health.body.value("status", ""), "read_only") << c.what;
        EXPECT_NE(health.body.value("message", "").find(c.reason), std::string::npos) << health.body.dump();
        // Reads still work, and a server in front of a replica is healthy for them.
        EXPECT_EQ(get("/v1/health?for=reads").status, 200) << c.what;
        EXPECT_EQ(get("/v1/boards/Top%20Score/top").body["entries"].size(), 1u) << c.what;
        for (const Reply& write :
             {post(ada, 9), send("POST", "/v1/players", R"({"name":"Bob"})"),
              send("PATCH", "/v1/players/" + ada.id, R"({"name":"Eve"})", bearer(ada.token))}) {
            EXPECT_EQ(write.status, 503) << c.what;
            EXPECT_EQ(write.body.value("error", ""), "storage_refused") << c.what;
            EXPECT_NE(write.body.value("message", "").find(c.reason), std::string::npos) << write.body.dump();
        }
        redis(c.mends);
        EXPECT_EQ(get("/v1/health").status, 200) << "after " << c.what;
    }
    EXPECT_EQ(post(ada, 9).body.value("best", 0), 9);
}

TEST_F(StoreRefusalTest, ASignUpRefusedHalfWayLeavesNothingBehind) {
    // Redis's permissions let one of the two keys be written and refuse the other: a Redis that runs
    // out of memory between the two writes does the same.
    struct Rule {
        const char* writable;
        const char* readOnly;
    };
    for (const Rule& rule : {Rule{"~player:*", "%R~token:*"}, Rule{"~token:*", "%R~player:*"}}) {
        redis({"ACL", "SETUSER", "default", "resetkeys", "~board:*", "~rate:*", "~health:*", rule.writable,
               rule.readOnly});
        const Reply refused = send("POST", "/v1/players", R"({"name":"Ada"})");
        EXPECT_EQ(refused.status, 503) << rule.readOnly;
        EXPECT_EQ(refused.body.value("error", ""), "storage_refused") << rule.readOnly;
        EXPECT_NE(refused.body.value("message", "").find("permissions"), std::string::npos)
            << refused.body.dump();
        redis({"ACL", "SETUSER", "default", "allkeys"});
        EXPECT_EQ(keysLike("player:*"), 0u) << rule.readOnly;
        EXPECT_EQ(keysLike("token:*"), 0u) << rule.readOnly;
    }
    signUp("Ada");
    EXPECT_EQ(keysLike("player:*"), 1u);
    EXPECT_EQ(keysLike("token:*"), 1u);
}

// With replica acknowledgement on, a change the replica has not confirmed is answered 503, so the
// client tries again rather than count on a change that would not outlive the primary.
class ReplicaAckTest : public StoreRefusalTest {
  protected:
    // A second to confirm: a loaded machine (CI runs two builds' tests at once) can take well over
    // 100 ms to pass a change on; each refusal below costs the whole wait.
    std::vector<std::string> serverOptions() const override {
        return {"--replica-acks", "1", "--replica-ack-timeout-ms", "1000", "--signup-burst", "100"};
    }

    bool startReplica() {
        if (!replica_) {
            std::filesystem::create_directory(folder_.path() / "replica");
            redis({"CONFIG", "SET", "repl-diskless-sync-delay", "0"});  // no wait for more replicas
            replica_ = std::make_unique<RedisProcess>(
                folder_.path() / "replica",
                std::vector<std::string>{"--replicaof", "127.0.0.1", std::to_string(redis_.port())});
        }
        if (!replica_->start()) return false;
        for (int i = 0; i < 200; ++i) {
            if (redis({"INFO", "replication"}).text.find("state=online") != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }

    std::unique_ptr<RedisProcess> replica_;
};

TEST_F(ReplicaAckTest, AChangeNoReplicaConfirmedIsNotAcknowledged) {
    const Reply alone = send("POST", "/v1/players", R"({"name":"Ada"})");
    EXPECT_EQ(alone.status, 503);
    EXPECT_EQ(alone.body.value("error", ""), "storage_refused");
    EXPECT_NE(alone.body.value("message", "").find("no replica confirmed"), std::string::npos)
        << alone.body.dump();

    ASSERT_TRUE(startReplica());
    const Player ada = signUp("Ada");
    ASSERT_EQ(post(ada, 5).status, 200);

    replica_->kill();
    EXPECT_EQ(post(ada, 7).status, 503);
    EXPECT_EQ(send("PATCH", "/v1/players/" + ada.id, R"({"name":"Eve"})", bearer(ada.token)).status, 503);
    // A post that writes nothing needs no replica to be refused for what it is.
    const Reply stranger =
        send("POST", "/v1/boards/Top%20Score/scores",
             nlohmann::json{{"playerId", ada.id}, {"score", 9}}.dump(), bearer(std::string(64, 'a')));
    EXPECT_EQ(stranger.status, 401) << stranger.body.dump();
    // Reads need no replica.
    EXPECT_EQ(get("/v1/boards/Top%20Score/top").status, 200);

    ASSERT_TRUE(startReplica());
    const Reply again = post(ada, 7);
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.body.value("best", 0), 7);
}

TEST_F(ReplicaAckTest, PostsInFlightTogetherShareAWaitAndEachIsOnTheReplicaWhenAcknowledged) {
    ASSERT_TRUE(startReplica());
    constexpr int players = 16, posts = 10;
    std::vector<Player> signedUp;
    for (int i = 0; i < players; ++i) signedUp.push_back(signUp(std::to_string(i) + "P"));
    RawConnection monitor(redis_.port());
    ASSERT_TRUE(monitor.send("MONITOR\r\n"));
    std::atomic<int> refused{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < players; ++i)
        threads.emplace_back([&, i] {
            for (int n = 1; n <= posts; ++n)
                if (post(signedUp[static_cast<std::size_t>(i)], n).status != 200) ++refused;
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(refused, 0);

    std::string monitored;
    auto count = [&](const std::string& command) {
        std::size_t n = 0;
        for (std::size_t at = monitored.find("] \"" + command + "\""); at != std::string::npos;
             at = monitored.find("] \"" + command + "\"", at + 1))
            ++n;
        return n;
    };
    // Redis streams what it ran to the monitor on its own time: on a loaded machine the last lines
    // come in well after the last answer, so read until every post is there or a while has passed.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do monitored += monitor.readUntilClosed(300);
    while (count("EVALSHA") < std::size_t{players * posts} && std::chrono::steady_clock::now() < giveUp);
    EXPECT_EQ(count("EVALSHA"), std::size_t{players * posts});
    EXPECT_LT(count("WAIT"), count("EVALSHA")) << "posts in flight together are confirmed together";
    // Straight from the replica: every acknowledged score is there.
    std::string error;
    auto replica = RedisConnection::open({"127.0.0.1", replica_->port(), "", 2000}, error);
    ASSERT_TRUE(replica) << error;
    for (const Player& player : signedUp) {
        auto score = replica->run({"ZSCORE", "board:Top Score", player.id});
        ASSERT_TRUE(score);
        EXPECT_EQ(score->text, std::to_string(posts)) << player.id;
    }
}

}  // namespace
}  // namespace services::test
