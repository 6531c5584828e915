#pragma once
// The players and leaderboards as kept in Redis:
//   player:<id>      hash {name, token (the token's hash)}   one per player
//   token:<hash>     string, the player id                    finds the player of a bearer token
//   board:<name>     sorted set, member player id, score      one per leaderboard; ZADD GT keeps
//                                                             the higher score in one atomic step
// Every command touches one key, so the keys may be spread over a Redis Cluster as they are, except
// the sign-up: the player's record and his token are written in one transaction, together or not
// at all (in a cluster the two keys are on different nodes; see README).
#include "services/Redis.h"
#include "services/Tokens.h"

#include <cstdint>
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

struct Standing {
    std::optional<Entry> player;  // absent: the player has no score on the board
    std::vector<Entry> around;    // the player and up to N entries either side, best first
};

class Store {
  public:
    explicit Store(RedisPool& pool) : pool_(pool) {}

    Stored<Done> createPlayer(const Credentials& credentials, const std::string& name);
    Stored<std::string> playerOfToken(const std::string& tokenHash);  // NotFound: no such token
    Stored<std::string> playerName(const std::string& playerId);      // NotFound: no such player
    Stored<Done> rename(const std::string& playerId, const std::string& name);
    Stored<PostResult> postScore(const std::string& board, const std::string& playerId, std::int64_t score);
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
    Stored<std::vector<RedisReply>> pipeline(const std::vector<RedisCommand>& commands);
    // Entries from a WITHSCORES range starting at 0-based position first, with their names.
    Stored<std::vector<Entry>> entries(const RedisReply& range, std::int64_t first);

    RedisPool& pool_;
};

}  // namespace services
