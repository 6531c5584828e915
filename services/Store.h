#pragma once
// The players and leaderboards as kept in Redis:
//   player:<id>      hash {name, token (the token's hash)}   one per player
//   token:<hash>     string, the player id                    finds the player of a bearer token
//   board:<name>     sorted set, member player id, score      one per leaderboard; ZADD GT keeps
//                                                             the higher score in one atomic step
// Every write touches one key, so those may be spread over a Redis Cluster as they are, except the
// sign-up: the player's record and his token are written in one transaction, together or not at
// all. The read scripts read the records of the players they list, and the post's script reads the
// token and takes from the bucket on its way to the board. These would need another layout in a
// cluster (see README).
#include "services/GroupCommit.h"
#include "services/LuaScript.h"
#include "services/Redis.h"
#include "services/Tokens.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace services {

// Unavailable: Redis cannot be reached (or is still loading). Refused: it answered with an error,
// such as a write it cannot take (out of memory, a read-only replica, a disk it cannot write).
enum class Outcome { Ok, NotFound, Unavailable, Refused };

template <class T>
struct Stored {
    Outcome outcome = Outcome::Unavailable;
    T value{};
    std::string reason;  // Unavailable or Refused: why, in words fit for a client
};

struct Done {};

struct Entry {
    std::int64_t rank = 0;  // 1-based
    std::string playerId;
    std::string name;
    std::int64_t score = 0;
};

struct PostResult {
    std::int64_t best = 0;  // the score the board keeps for the player after this post
    std::int64_t rank = 0;
    bool improved = false;  // this post raised (or set) the player's score
};

// A post checked and made in one exchange with Redis: what it did, or why nothing was written.
struct CheckedPost {
    enum class Verdict { Posted, UnknownToken, OtherPlayer, RateLimited };
    Verdict verdict = Verdict::Posted;
    double retryAfterSeconds = 0;  // RateLimited: until the bucket holds a token again
    PostResult posted;             // Posted
};

struct Standing {
    std::optional<Entry> player;  // absent: the player has no score on the board
    std::vector<Entry> around;    // the player and up to N entries either side, best first
};

// A change is acknowledged only once this many replicas have it (WAIT), so that it outlives the loss
// of the primary; 0 leaves it to the primary's append-only file alone.
struct ReplicaAcks {
    int replicas = 0;
    int timeoutMs = 500;
};

class Store {
  public:
    explicit Store(RedisPool& pool) : Store(pool, {}, ReplicaAcks{}) {}
    // Reads (boards, names) go to the primary and the replicas in turn; one that fails is passed
    // over for a second and the read is made on the next.
    Store(RedisPool& pool, std::vector<RedisPool*> replicas, ReplicaAcks acks);

    Stored<Done> createPlayer(const Credentials& credentials, const std::string& name);
    Stored<std::string> playerOfToken(const std::string& tokenHash);  // NotFound: no such token
    Stored<std::string> playerName(const std::string& playerId);      // NotFound: no such player
    Stored<Done> rename(const std::string& playerId, const std::string& name);
    // Posts playerId's score if the token (by its hash) is his and his bucket (bucketKey, with the
    // rate limiter's bucketArgs) holds a token to take; else writes nothing and says why.
    Stored<CheckedPost> postScore(const std::string& board, const std::string& tokenHash,
                                  const std::string& playerId, std::int64_t score,
                                  const std::string& bucketKey, const std::vector<std::string>& bucketArgs);
    Stored<std::vector<Entry>> top(const std::string& board, int count);
    Stored<Standing> standing(const std::string& board, const std::string& playerId, int neighbours);
    Stored<Done> ping();
    // Whether Redis takes a write now: a probe written to memory only (no disk flush, no replica).
    Stored<Done> writable();

    // Runs a command on a pooled connection (for the rate limiter and the start-up checks).
    Stored<RedisReply> run(const RedisCommand& command);
    Stored<RedisReply> script(const std::string& source, const std::string& sha1,
                              const std::vector<std::string>& keys, const std::vector<std::string>& args);

  private:
    struct ReadTarget {
        RedisPool* pool;
        std::atomic<std::int64_t> passedOverUntilMs{0};
    };

    struct Written {
        std::vector<RedisReply> replies;  // none of them an error
        bool confirmed = true;            // the replicas asked for have it
    };

    // One exchange: every reply, errors included; absent (and logged) when it could not be made.
    std::optional<std::vector<RedisReply>> exchange(const std::vector<RedisCommand>& commands,
                                                    RedisPool& pool);
    Stored<std::vector<RedisReply>> pipeline(const std::vector<RedisCommand>& commands, RedisPool& pool);
    Stored<RedisReply> script(const std::string& source, const std::string& sha1,
                              const std::vector<std::string>& keys, const std::vector<std::string>& args,
                              RedisPool& pool, bool readOnly);
    // A change, sent with the others in flight and confirmed by their group's WAIT (see GroupCommit).
    Stored<Written> write(std::vector<RedisCommand> commands);
    // A change that is a script: EVALSHA, and EVAL when Redis does not know the script yet.
    // The replies of a change sent in a group: its first error, or whether the WAIT confirmed it.
    Stored<Written> checked(std::optional<std::vector<RedisReply>> replies);
    Stored<Written> writeScript(const LuaScript& lua, const std::vector<std::string>& keys,
                                const std::vector<std::string>& args);
    // A read-only script, on the next of the read targets that answers.
    Stored<RedisReply> read(const LuaScript& lua, const std::vector<std::string>& keys,
                            const std::vector<std::string>& args);
    // Entries from the flat [id, score, name, ...] a board script returns, the first at 0-based first.
    Stored<std::vector<Entry>> entries(const RedisReply& flat, std::size_t from, std::int64_t first);

    RedisPool& pool_;
    std::vector<std::unique_ptr<ReadTarget>> readTargets_;  // empty: every read on the primary
    std::atomic<std::size_t> nextReadTarget_{0};
    ReplicaAcks acks_;
    GroupCommit group_;
};

}  // namespace services
