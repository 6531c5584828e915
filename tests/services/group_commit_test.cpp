// Changes in flight together share one exchange with Redis and one WAIT, and each is answered by
// the group it went out in.
#include "services/GroupCommit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace services {
namespace {

using namespace std::chrono_literals;

// Redis as far as a group sees it: each command answered with its key, each WAIT with the count the
// test chose for that exchange. The first exchange can be held until the test lets it go.
class FakeRedis {
  public:
    std::optional<std::vector<RedisReply>> exchange(const std::vector<RedisCommand>& commands) {
        std::unique_lock lock(mutex_);
        const std::size_t index = sent_.size();
        sent_.push_back(commands);
        changed_.notify_all();
        changed_.wait(lock, [&] { return index > 0 || !holdFirst_; });
        if (index < lost_.size() && lost_[index]) return std::nullopt;
        std::vector<RedisReply> replies;
        for (const RedisCommand& command : commands) {
            RedisReply reply;
            if (command[0] == "WAIT") {
                reply.type = RedisReply::Type::Integer;
                reply.integer = static_cast<long long>(index < confirmed_.size() ? confirmed_[index] : 1);
            } else {
                reply.type = RedisReply::Type::String;
                reply.text = command[1];
            }
            replies.push_back(reply);
        }
        return replies;
    }

    void holdFirst() { holdFirst_ = true; }
    void release() {
        std::lock_guard lock(mutex_);
        holdFirst_ = false;
        changed_.notify_all();
    }
    bool waitForExchanges(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return sent_.size() >= count; });
    }
    std::vector<std::vector<RedisCommand>> sent() {
        std::lock_guard lock(mutex_);
        return sent_;
    }

    std::vector<int> confirmed_;  // per exchange: what its WAIT answers
    std::vector<bool> lost_;      // per exchange: whether the connection fails

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool holdFirst_ = false;
    std::vector<std::vector<RedisCommand>> sent_;
};

TEST(GroupCommit, ChangesThatComeWhileTheLaneIsBusyGoOutTogetherUnderOneWait) {
    struct Case {
        const char* what;
        bool secondLost;
    };
    for (const Case c : {Case{"answered", false}, Case{"connection lost", true}}) {
        FakeRedis redis;
        redis.holdFirst();
        redis.confirmed_ = {0, 1};  // the first group's WAIT finds no replica, the second's one
        redis.lost_ = {false, c.secondLost};
        GroupCommit group([&](const auto& commands) { return redis.exchange(commands); }, 1, 500, 1);

        std::optional<std::vector<RedisReply>> first;
        std::thread alone([&] { first = group.commit({{"SET", "first"}}); });
        ASSERT_TRUE(redis.waitForExchanges(1));
        constexpr int later = 5;
        std::optional<std::vector<RedisReply>> results[later];
        std::atomic<int> started{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < later; ++i)
            threads.emplace_back([&, i] {
                ++started;
                const std::string key = std::to_string(i);
                results[i] = group.commit({{"HSET", key}, {"ZADD", key}});
            });
        while (started < later) std::this_thread::yield();
        std::this_thread::sleep_for(200ms);  // each is queued behind the busy lane
        redis.release();
        alone.join();
        for (std::thread& t : threads) t.join();

        const auto sent = redis.sent();
        ASSERT_EQ(sent.size(), 2u) << c.what;
        EXPECT_EQ(sent[0], (std::vector<RedisCommand>{{"SET", "first"}, {"WAIT", "1", "500"}}));
        ASSERT_EQ(sent[1].size(), 2u * later + 1) << c.what;
        EXPECT_EQ(sent[1].back(), (RedisCommand{"WAIT", "1", "500"})) << "one WAIT, after every write";
        // The first change is told its WAIT found no replica, whatever came after it.
        ASSERT_TRUE(first);
        ASSERT_EQ(first->size(), 2u);
        EXPECT_EQ(first->back().integer, 0);
        for (int i = 0; i < later; ++i) {
            const std::string key = std::to_string(i);
            if (c.secondLost) {
                EXPECT_FALSE(results[i]) << key << ": its group's exchange failed";
                continue;
            }
            // Each gets its own replies, in its own order, then its group's WAIT.
            ASSERT_TRUE(results[i]) << key;
            ASSERT_EQ(results[i]->size(), 3u) << key;
            EXPECT_EQ((*results[i])[0].text, key);
            EXPECT_EQ((*results[i])[1].text, key);
            EXPECT_EQ((*results[i])[2].integer, 1) << key;
        }
    }
}

TEST(GroupCommit, NoMoreGroupsAreInFlightThanLanesAndEveryChangeIsAnsweredOnce) {
    std::atomic<int> inFlight{0}, most{0}, exchanges{0};
    GroupCommit group(
        [&](const std::vector<RedisCommand>& commands) {
            const int now = ++inFlight;
            int seen = most.load();
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            ++exchanges;
            std::this_thread::sleep_for(2ms);
            std::vector<RedisReply> replies(commands.size());
            for (std::size_t i = 0; i < commands.size(); ++i) {
                EXPECT_NE(commands[i][0], "WAIT") << "no replica asked for, no WAIT";
                replies[i].type = RedisReply::Type::String;
                replies[i].text = commands[i][1];
            }
            --inFlight;
            return std::optional(replies);
        },
        0, 500, 2);
    constexpr int writers = 16, changes = 20;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([&, w] {
            for (int n = 0; n < changes; ++n) {
                const std::string key = std::to_string(w) + ":" + std::to_string(n);
                auto replies = group.commit({{"SET", key}});
                if (!replies || replies->size() != 1 || replies->front().text != key) ++wrong;
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_LE(most, 2);
    EXPECT_LT(exchanges, writers * changes) << "changes in flight together share an exchange";
}

}  // namespace
}  // namespace services
