#include "services/Store.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace services {

namespace {

std::string playerKey(const std::string& id) {
    return "player:" + id;
}
std::string tokenKey(const std::string& hash) {
    return "token:" + hash;
}
std::string boardKey(const std::string& board) {
    return "board:" + board;
}

// Sorted-set scores come back as text of a double; every score the server accepts is a whole number
// that a double holds exactly.
std::optional<std::int64_t> scoreOf(const RedisReply& reply) {
    if (reply.type != RedisReply::Type::String) return std::nullopt;
    double value = 0;
    const char* end = reply.text.data() + reply.text.size();
    auto [ptr, ec] = std::from_chars(reply.text.data(), end, value);
    if (ec != std::errc{} || ptr != end || !std::isfinite(value)) return std::nullopt;
    return static_cast<std::int64_t>(std::llround(value));
}

// Redis's error code (its first word) says why a command was refused; the client is told that in
// words, the log gets Redis's own text.
template <class T>
Stored<T> refusal(const std::string& redisError) {
    std::fprintf(stderr, "tumbrelix-services: Redis error: %s\n", redisError.c_str());
    const std::string code = redisError.substr(0, redisError.find(' '));
    struct Known {
        const char* code;
        Outcome outcome;
        const char* reason;
    };
    static const Known known[] = {
        {"OOM", Outcome::Refused, "it is out of memory"},
        {"READONLY", Outcome::Refused, "it is a read-only replica"},
        {"MISCONF", Outcome::Refused, "it cannot write to its disk"},
        {"NOPERM", Outcome::Refused, "its permissions do not let this server do that"},
        {"NOAUTH", Outcome::Refused, "it wants a password this server was not given"},
        {"NOREPLICAS", Outcome::Refused, "it does not have enough replicas"},
        {"MASTERDOWN", Outcome::Refused, "it has lost its primary"},
        {"LOADING", Outcome::Unavailable, "it is still loading its data"},
        {"BUSY", Outcome::Unavailable, "it is busy running a script"},
    };
    for (const Known& k : known)
        if (code == k.code) return {k.outcome, {}, k.reason};
    return {Outcome::Refused, {}, "it refused the command"};
}

template <class T>
Stored<T> unreachable() {
    return {Outcome::Unavailable, {}, "it cannot be reached"};
}

template <class T, class U>
Stored<T> passOn(const Stored<U>& failed) {
    return {failed.outcome, {}, failed.reason};
}

// Written to memory only, not to the append-only file nor to replicas: the probe costs no disk
// flush, and a Redis that refuses writes (memory, read-only, disk) refuses this one too.
const std::string writeProbeScript = R"lua(
redis.set_repl(redis.REPL_NONE)
redis.call('SET', KEYS[1], '1', 'PX', '60000')
return 1
)lua";

}  // namespace

Stored<std::vector<RedisReply>> Store::pipeline(const std::vector<RedisCommand>& commands) {
    std::string error;
    auto connection = pool_.lease(error);
    std::optional<std::vector<RedisReply>> replies;
    if (connection) {
        replies = (*connection)->pipeline(commands);
        if (!replies) {
            // A pooled connection may have outlived its Redis (restarted since): one try on a new
            // one. Every command here may run twice without harm (ZADD GT, HSET, SET, a transaction
            // of those, reads).
            connection = pool_.reconnect(error);
            if (connection) replies = (*connection)->pipeline(commands);
        }
    }
    if (!connection) {
        std::fprintf(stderr, "tumbrelix-services: %s\n", error.c_str());
        return unreachable<std::vector<RedisReply>>();
    }
    if (!replies) {
        std::fprintf(stderr, "tumbrelix-services: Redis connection lost: %s\n",
                     (*connection)->lastError().c_str());
        return unreachable<std::vector<RedisReply>>();
    }
    // The first error is the one that says why (in a transaction, a refused command comes before
    // EXEC's EXECABORT).
    for (const RedisReply& reply : *replies)
        if (reply.isError()) return refusal<std::vector<RedisReply>>(reply.text);
    return {Outcome::Ok, std::move(*replies), {}};
}

Stored<RedisReply> Store::run(const RedisCommand& command) {
    auto replies = pipeline({command});
    if (replies.outcome != Outcome::Ok) return passOn<RedisReply>(replies);
    return {Outcome::Ok, std::move(replies.value.front()), {}};
}

Stored<RedisReply> Store::script(const std::string& source, const std::string& sha1,
                                 const std::vector<std::string>& keys, const std::vector<std::string>& args) {
    std::string error;
    auto connection = pool_.lease(error);
    std::optional<RedisReply> reply;
    if (connection) {
        reply = (*connection)->script(source, sha1, keys, args);
        if (!reply) {
            connection = pool_.reconnect(error);
            if (connection) reply = (*connection)->script(source, sha1, keys, args);
        }
    }
    if (!connection) {
        std::fprintf(stderr, "tumbrelix-services: %s\n", error.c_str());
        return unreachable<RedisReply>();
    }
    if (!reply) {
        std::fprintf(stderr, "tumbrelix-services: Redis connection lost: %s\n",
                     (*connection)->lastError().c_str());
        return unreachable<RedisReply>();
    }
    if (reply->isError()) return refusal<RedisReply>(reply->text);
    return {Outcome::Ok, std::move(*reply), {}};
}

Stored<Done> Store::createPlayer(const Credentials& credentials, const std::string& name) {
    // Both or neither: a record without its token, or a token without its record, would be left by a
    // Redis that took one write and refused the next (memory running out between the two).
    auto replies =
        pipeline({{"MULTI"},
                  {"HSET", playerKey(credentials.playerId), "name", name, "token", credentials.tokenHash},
                  {"SET", tokenKey(credentials.tokenHash), credentials.playerId},
                  {"EXEC"}});
    if (replies.outcome != Outcome::Ok) return passOn<Done>(replies);
    const RedisReply& executed = replies.value.back();
    if (executed.type != RedisReply::Type::Array)
        return refusal<Done>("EXECABORT the transaction was not run");
    for (const RedisReply& reply : executed.elements)
        if (reply.isError()) return refusal<Done>(reply.text);
    return {Outcome::Ok, {}, {}};
}

Stored<std::string> Store::playerOfToken(const std::string& tokenHash) {
    auto reply = run({"GET", tokenKey(tokenHash)});
    if (reply.outcome != Outcome::Ok) return passOn<std::string>(reply);
    if (reply.value.type != RedisReply::Type::String) return {Outcome::NotFound, {}, {}};
    return {Outcome::Ok, std::move(reply.value.text), {}};
}

Stored<std::string> Store::playerName(const std::string& playerId) {
    auto reply = run({"HGET", playerKey(playerId), "name"});
    if (reply.outcome != Outcome::Ok) return passOn<std::string>(reply);
    if (reply.value.type != RedisReply::Type::String) return {Outcome::NotFound, {}, {}};
    return {Outcome::Ok, std::move(reply.value.text), {}};
}

Stored<Done> Store::rename(const std::string& playerId, const std::string& name) {
    // HSET XX does not exist; the token check before this proved the record is there.
    auto reply = run({"HSET", playerKey(playerId), "name", name});
    return passOn<Done>(reply);
}

Stored<PostResult> Store::postScore(const std::string& board, const std::string& playerId,
                                    std::int64_t score) {
    const std::string key = boardKey(board);
    auto replies = pipeline({{"ZADD", key, "GT", "CH", std::to_string(score), playerId},
                             {"ZSCORE", key, playerId},
                             {"ZREVRANK", key, playerId}});
    if (replies.outcome != Outcome::Ok) return passOn<PostResult>(replies);
    const auto& r = replies.value;
    auto best = scoreOf(r[1]);
    if (!best || r[2].type != RedisReply::Type::Integer)
        return refusal<PostResult>("ERR a score of another form");
    return {Outcome::Ok, PostResult{*best, r[2].integer + 1, r[0].integer > 0}, {}};
}

Stored<std::vector<Entry>> Store::entries(const RedisReply& range, std::int64_t first) {
    auto malformed = [] { return refusal<std::vector<Entry>>("ERR a range of another form"); };
    if (range.type != RedisReply::Type::Array || range.elements.size() % 2 != 0) return malformed();
    std::vector<Entry> out(range.elements.size() / 2);
    std::vector<RedisCommand> names;
    names.reserve(out.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto score = scoreOf(range.elements[2 * i + 1]);
        if (!score) return malformed();
        out[i] = Entry{first + static_cast<std::int64_t>(i) + 1, range.elements[2 * i].text, {}, *score};
        names.push_back({"HGET", playerKey(out[i].playerId), "name"});
    }
    if (out.empty()) return {Outcome::Ok, std::move(out), {}};
    auto replies = pipeline(names);
    if (replies.outcome != Outcome::Ok) return passOn<std::vector<Entry>>(replies);
    for (std::size_t i = 0; i < out.size(); ++i)
        if (replies.value[i].type == RedisReply::Type::String) out[i].name = std::move(replies.value[i].text);
    return {Outcome::Ok, std::move(out), {}};
}

Stored<std::vector<Entry>> Store::top(const std::string& board, int count) {
    auto range = run({"ZRANGE", boardKey(board), "0", std::to_string(count - 1), "REV", "WITHSCORES"});
    if (range.outcome != Outcome::Ok) return passOn<std::vector<Entry>>(range);
    return entries(range.value, 0);
}

Stored<Standing> Store::standing(const std::string& board, const std::string& playerId, int neighbours) {
    const std::string key = boardKey(board);
    auto replies = pipeline({{"EXISTS", playerKey(playerId)}, {"ZREVRANK", key, playerId}});
    if (replies.outcome != Outcome::Ok) return passOn<Standing>(replies);
    if (replies.value[0].integer == 0) return {Outcome::NotFound, {}, {}};
    if (replies.value[1].type != RedisReply::Type::Integer) return {Outcome::Ok, {}, {}};
    const std::int64_t rank = replies.value[1].integer;
    const std::int64_t first = std::max<std::int64_t>(0, rank - neighbours);
    auto range =
        run({"ZRANGE", key, std::to_string(first), std::to_string(rank + neighbours), "REV", "WITHSCORES"});
    if (range.outcome != Outcome::Ok) return passOn<Standing>(range);
    auto list = entries(range.value, first);
    if (list.outcome != Outcome::Ok) return passOn<Standing>(list);
    Standing result;
    for (const Entry& entry : list.value)
        if (entry.playerId == playerId) result.player = entry;
    result.around = std::move(list.value);
    return {Outcome::Ok, std::move(result), {}};
}

Stored<Done> Store::ping() {
    return passOn<Done>(run({"PING"}));
}

Stored<Done> Store::writable() {
    return passOn<Done>(run({"EVAL", writeProbeScript, "1", "health:probe"}));
}

}  // namespace services
