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

bool failed(const RedisReply& reply) {
    if (!reply.isError()) return false;
    std::fprintf(stderr, "tumbrelix-services: Redis error: %s\n", reply.text.c_str());
    return true;
}

}  // namespace

std::optional<std::vector<RedisReply>> Store::pipeline(const std::vector<RedisCommand>& commands) {
    std::string error;
    auto connection = pool_.lease(error);
    if (!connection) {
        std::fprintf(stderr, "tumbrelix-services: %s\n", error.c_str());
        return std::nullopt;
    }
    auto replies = (*connection)->pipeline(commands);
    if (!replies) {
        // A pooled connection may have outlived its Redis (restarted since): one try on a new one.
        // Every command here may run twice without harm (ZADD GT, HSET, SET, reads).
        connection = pool_.reconnect(error);
        if (connection) replies = (*connection)->pipeline(commands);
    }
    if (!connection) {
        std::fprintf(stderr, "tumbrelix-services: %s\n", error.c_str());
        return std::nullopt;
    }
    if (!replies) {
        std::fprintf(stderr, "tumbrelix-services: Redis connection lost: %s\n",
                     (*connection)->lastError().c_str());
        return std::nullopt;
    }
    for (const RedisReply& reply : *replies)
        if (failed(reply)) return std::nullopt;
    return replies;
}

std::optional<RedisReply> Store::run(const RedisCommand& command) {
    auto replies = pipeline({command});
    if (!replies) return std::nullopt;
    return std::move(replies->front());
}

std::optional<RedisReply> Store::script(const std::string& source, const std::string& sha1,
                                        const std::vector<std::string>& keys,
                                        const std::vector<std::string>& args) {
    std::string error;
    auto connection = pool_.lease(error);
    if (!connection) {
        std::fprintf(stderr, "tumbrelix-services: %s\n", error.c_str());
        return std::nullopt;
    }
    auto reply = (*connection)->script(source, sha1, keys, args);
    if (!reply) {
        connection = pool_.reconnect(error);
        if (connection) reply = (*connection)->script(source, sha1, keys, args);
    }
    if (!connection) {
        std::fprintf(stderr, "tumbrelix-services: %s\n", error.c_str());
        return std::nullopt;
    }
    if (!reply) {
        std::fprintf(stderr, "tumbrelix-services: Redis connection lost: %s\n",
                     (*connection)->lastError().c_str());
        return std::nullopt;
    }
    if (failed(*reply)) return std::nullopt;
    return reply;
}

Outcome Store::createPlayer(const Credentials& credentials, const std::string& name) {
    // The player's record first: a token that finds no record would be worse than a record no token
    // finds (the client saw an error, signs up again, and the orphan holds no score).
    auto replies =
        pipeline({{"HSET", playerKey(credentials.playerId), "name", name, "token", credentials.tokenHash},
                  {"SET", tokenKey(credentials.tokenHash), credentials.playerId}});
    return replies ? Outcome::Ok : Outcome::Unavailable;
}

Stored<std::string> Store::playerOfToken(const std::string& tokenHash) {
    auto reply = run({"GET", tokenKey(tokenHash)});
    if (!reply) return {};
    if (reply->type != RedisReply::Type::String) return {Outcome::NotFound, {}};
    return {Outcome::Ok, std::move(reply->text)};
}

Stored<std::string> Store::playerName(const std::string& playerId) {
    auto reply = run({"HGET", playerKey(playerId), "name"});
    if (!reply) return {};
    if (reply->type != RedisReply::Type::String) return {Outcome::NotFound, {}};
    return {Outcome::Ok, std::move(reply->text)};
}

Outcome Store::rename(const std::string& playerId, const std::string& name) {
    // HSET XX does not exist; the token check before this proved the record is there.
    auto reply = run({"HSET", playerKey(playerId), "name", name});
    return reply ? Outcome::Ok : Outcome::Unavailable;
}

Stored<PostResult> Store::postScore(const std::string& board, const std::string& playerId,
                                    std::int64_t score) {
    const std::string key = boardKey(board);
    auto replies = pipeline({{"ZADD", key, "GT", "CH", std::to_string(score), playerId},
                             {"ZSCORE", key, playerId},
                             {"ZREVRANK", key, playerId}});
    if (!replies) return {};
    auto best = scoreOf((*replies)[1]);
    if (!best || (*replies)[2].type != RedisReply::Type::Integer) return {};
    return {Outcome::Ok, PostResult{*best, (*replies)[2].integer + 1, (*replies)[0].integer > 0}};
}

std::optional<std::vector<Entry>> Store::entries(const RedisReply& range, std::int64_t first) {
    if (range.type != RedisReply::Type::Array || range.elements.size() % 2 != 0) return std::nullopt;
    std::vector<Entry> out(range.elements.size() / 2);
    std::vector<RedisCommand> names;
    names.reserve(out.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto score = scoreOf(range.elements[2 * i + 1]);
        if (!score) return std::nullopt;
        out[i] = Entry{first + static_cast<std::int64_t>(i) + 1, range.elements[2 * i].text, {}, *score};
        names.push_back({"HGET", playerKey(out[i].playerId), "name"});
    }
    if (out.empty()) return out;
    auto replies = pipeline(names);
    if (!replies) return std::nullopt;
    for (std::size_t i = 0; i < out.size(); ++i)
        if ((*replies)[i].type == RedisReply::Type::String) out[i].name = std::move((*replies)[i].text);
    return out;
}

Stored<std::vector<Entry>> Store::top(const std::string& board, int count) {
    auto range = run({"ZRANGE", boardKey(board), "0", std::to_string(count - 1), "REV", "WITHSCORES"});
    if (!range) return {};
    auto list = entries(*range, 0);
    if (!list) return {};
    return {Outcome::Ok, std::move(*list)};
}

Stored<Standing> Store::standing(const std::string& board, const std::string& playerId, int neighbours) {
    const std::string key = boardKey(board);
    auto replies = pipeline({{"EXISTS", playerKey(playerId)}, {"ZREVRANK", key, playerId}});
    if (!replies) return {};
    if ((*replies)[0].integer == 0) return {Outcome::NotFound, {}};
    if ((*replies)[1].type != RedisReply::Type::Integer) return {Outcome::Ok, {}};
    const std::int64_t rank = (*replies)[1].integer;
    const std::int64_t first = std::max<std::int64_t>(0, rank - neighbours);
    auto range =
        run({"ZRANGE", key, std::to_string(first), std::to_string(rank + neighbours), "REV", "WITHSCORES"});
    if (!range) return {};
    auto list = entries(*range, first);
    if (!list) return {};
    Standing result;
    for (const Entry& entry : *list)
        if (entry.playerId == playerId) result.player = entry;
    result.around = std::move(*list);
    return {Outcome::Ok, std::move(result)};
}

Outcome Store::ping() {
    auto reply = run({"PING"});
    return reply ? Outcome::Ok : Outcome::Unavailable;
}

}  // namespace services
