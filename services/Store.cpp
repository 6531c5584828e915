#include "services/Store.h"

#include "services/BoardScripts.h"

#include <algorithm>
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

template <class T>
Stored<T> notConfirmed() {
    return {Outcome::Refused, {}, "no replica confirmed the change in time"};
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

Store::Store(RedisPool& pool, std::vector<RedisPool*> replicas, ReplicaAcks acks)
    : pool_(pool),
      acks_(acks),
      group_([this](const std::vector<RedisCommand>& commands) { return exchange(commands, pool_); },
             acks.replicas, acks.timeoutMs) {
    if (replicas.empty()) return;
    // The primary takes its share too: one replica doubles what reads can draw on.
    replicas.insert(replicas.begin(), &pool_);
    for (RedisPool* target : replicas) {
        readTargets_.push_back(std::make_unique<ReadTarget>());
        readTargets_.back()->pool = target;
    }
}

std::optional<std::vector<RedisReply>> Store::exchange(const std::vector<RedisCommand>& commands,
                                                       RedisPool& pool) {
    std::string error;
    auto connection = pool.lease(error);
    std::optional<std::vector<RedisReply>> replies;
    if (connection) {
        replies = (*connection)->pipeline(commands);
        // A primary that was demoted while this connection was idle answers writes READONLY; a new
        // connection asks the sentinels again and finds the one promoted in its place.
        const bool demoted = replies && &pool == &pool_ && !replies->empty() &&
                             std::any_of(replies->begin(), replies->end(), [](const RedisReply& r) {
                                 return r.isError() && r.text.starts_with("READONLY");
                             });
        if (!replies || demoted) {
            // A pooled connection may have outlived its Redis (restarted since): one try on a new
            // one. Every command here may run twice without harm (ZADD GT, HSET, SET, a transaction
            // of those, reads; the post's script takes a second token from the bucket).
            connection = pool.reconnect(error);
            if (connection) replies = (*connection)->pipeline(commands);
        }
    }
    if (!connection) {
        std::fprintf(stderr, "tumbrelix-services: %s\n", error.c_str());
        return std::nullopt;
    }
    if (!replies)
        std::fprintf(stderr, "tumbrelix-services: Redis connection lost: %s\n",
                     (*connection)->lastError().c_str());
    return replies;
}

Stored<std::vector<RedisReply>> Store::pipeline(const std::vector<RedisCommand>& commands, RedisPool& pool) {
    auto replies = exchange(commands, pool);
    if (!replies) return unreachable<std::vector<RedisReply>>();
    // The first error is the one that says why (in a transaction, a refused command comes before
    // EXEC's EXECABORT).
    for (const RedisReply& reply : *replies)
        if (reply.isError()) return refusal<std::vector<RedisReply>>(reply.text);
    return {Outcome::Ok, std::move(*replies), {}};
}

Stored<RedisReply> Store::run(const RedisCommand& command) {
    auto replies = pipeline({command}, pool_);
    if (replies.outcome != Outcome::Ok) return passOn<RedisReply>(replies);
    return {Outcome::Ok, std::move(replies.value.front()), {}};
}

Stored<RedisReply> Store::script(const std::string& source, const std::string& sha1,
                                 const std::vector<std::string>& keys, const std::vector<std::string>& args) {
    return script(source, sha1, keys, args, pool_, false);
}

Stored<RedisReply> Store::script(const std::string& source, const std::string& sha1,
                                 const std::vector<std::string>& keys, const std::vector<std::string>& args,
                                 RedisPool& pool, bool readOnly) {
    std::string error;
    auto connection = pool.lease(error);
    std::optional<RedisReply> reply;
    if (connection) {
        reply = (*connection)->script(source, sha1, keys, args, readOnly);
        const bool demoted =
            reply && &pool == &pool_ && reply->isError() && reply->text.starts_with("READONLY");
        if (!reply || demoted) {
            connection = pool.reconnect(error);
            if (connection) reply = (*connection)->script(source, sha1, keys, args, readOnly);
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

Stored<Store::Written> Store::write(std::vector<RedisCommand> commands) {
    return checked(group_.commit(std::move(commands)));
}

Stored<Store::Written> Store::checked(std::optional<std::vector<RedisReply>> replies) {
    if (!replies) return unreachable<Written>();
    Written written;
    std::optional<RedisReply> wait;
    if (acks_.replicas > 0) {
        wait = std::move(replies->back());
        replies->pop_back();
    }
    // The first error is the one that says why (in a transaction, a refused command comes before
    // EXEC's EXECABORT); the change's own come before the WAIT's.
    for (const RedisReply& reply : *replies)
        if (reply.isError()) return refusal<Written>(reply.text);
    written.replies = std::move(*replies);
    if (!wait) return {Outcome::Ok, std::move(written), {}};
    if (wait->isError()) return refusal<Written>(wait->text);
    // The change is on the primary but not known to be anywhere else: it is not acknowledged, and the
    // client tries again (every change here may be made twice without harm, a sign-up makes a
    // second player).
    written.confirmed = wait->type == RedisReply::Type::Integer && wait->integer >= acks_.replicas;
    if (!written.confirmed)
        std::fprintf(stderr, "tumbrelix-services: %lld of %d replicas confirmed a change in %d ms\n",
                     wait->integer, acks_.replicas, acks_.timeoutMs);
    return {Outcome::Ok, std::move(written), {}};
}

Stored<Store::Written> Store::writeScript(const LuaScript& lua, const std::vector<std::string>& keys,
                                          const std::vector<std::string>& args) {
    RedisCommand command{"EVALSHA", lua.sha1, std::to_string(keys.size())};
    command.insert(command.end(), keys.begin(), keys.end());
    command.insert(command.end(), args.begin(), args.end());
    auto replies = group_.commit({command});
    if (replies && !replies->empty() && replies->front().isError() &&
        replies->front().text.starts_with("NOSCRIPT")) {
        command[0] = "EVAL";
        command[1] = lua.source;
        replies = group_.commit({command});
    }
    return checked(std::move(replies));
}

Stored<RedisReply> Store::read(const LuaScript& lua, const std::vector<std::string>& keys,
                               const std::vector<std::string>& args) {
    if (readTargets_.empty()) return script(lua.source, lua.sha1, keys, args, pool_, true);
    const auto nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    const std::size_t count = readTargets_.size();
    const std::size_t first = nextReadTarget_.fetch_add(1, std::memory_order_relaxed);
    Stored<RedisReply> reply;
    // Each in turn from this read's own starting point; one that failed lately is tried only when
    // every other has failed as well.
    for (std::size_t i = 0; i < count; ++i) {
        ReadTarget& target = *readTargets_[(first + i) % count];
        if (i + 1 < count && target.passedOverUntilMs.load(std::memory_order_relaxed) > nowMs) continue;
        reply = script(lua.source, lua.sha1, keys, args, *target.pool, true);
        if (reply.outcome == Outcome::Ok) return reply;
        target.passedOverUntilMs.store(nowMs + 1000, std::memory_order_relaxed);
    }
    return reply;
}

Stored<Done> Store::createPlayer(const Credentials& credentials, const std::string& name) {
    // Both or neither: a record without its token, or a token without its record, would be left by a
    // Redis that took one write and refused the next (memory running out between the two).
    auto replies =
        write({{"MULTI"},
               {"HSET", playerKey(credentials.playerId), "name", name, "token", credentials.tokenHash},
               {"SET", tokenKey(credentials.tokenHash), credentials.playerId},
               {"EXEC"}});
    if (replies.outcome != Outcome::Ok) return passOn<Done>(replies);
    const RedisReply& executed = replies.value.replies.back();
    if (executed.type != RedisReply::Type::Array)
        return refusal<Done>("EXECABORT the transaction was not run");
    for (const RedisReply& reply : executed.elements)
        if (reply.isError()) return refusal<Done>(reply.text);
    if (!replies.value.confirmed) return notConfirmed<Done>();
    return {Outcome::Ok, {}, {}};
}

Stored<std::string> Store::playerOfToken(const std::string& tokenHash) {
    auto reply = run({"GET", tokenKey(tokenHash)});
    if (reply.outcome != Outcome::Ok) return passOn<std::string>(reply);
    if (reply.value.type != RedisReply::Type::String) return {Outcome::NotFound, {}, {}};
    return {Outcome::Ok, std::move(reply.value.text), {}};
}

Stored<std::string> Store::playerName(const std::string& playerId) {
    auto reply = read(playerNameScript(), {playerKey(playerId)}, {});
    if (reply.outcome != Outcome::Ok) return passOn<std::string>(reply);
    if (reply.value.type != RedisReply::Type::String) return {Outcome::NotFound, {}, {}};
    return {Outcome::Ok, std::move(reply.value.text), {}};
}

Stored<Done> Store::rename(const std::string& playerId, const std::string& name) {
    // HSET XX does not exist; the token check before this proved the record is there.
    auto written = write({{"HSET", playerKey(playerId), "name", name}});
    if (written.outcome == Outcome::Ok && !written.value.confirmed) return notConfirmed<Done>();
    return passOn<Done>(written);
}

Stored<CheckedPost> Store::postScore(const std::string& board, const std::string& tokenHash,
                                     const std::string& playerId, std::int64_t score,
                                     const std::string& bucketKey,
                                     const std::vector<std::string>& bucketArgs) {
    std::vector<std::string> args{playerId, std::to_string(score)};
    args.insert(args.end(), bucketArgs.begin(), bucketArgs.end());
    auto written = writeScript(postScript(), {tokenKey(tokenHash), bucketKey, boardKey(board)}, args);
    if (written.outcome != Outcome::Ok) return passOn<CheckedPost>(written);
    const RedisReply& reply = written.value.replies.front();
    auto malformed = [] { return refusal<CheckedPost>("ERR a post answer of another form"); };
    if (reply.type != RedisReply::Type::Array || reply.elements.empty()) return malformed();
    const std::vector<RedisReply>& r = reply.elements;
    const std::string& verdict = r[0].text;
    CheckedPost checked;
    // Only a post that wrote waits on the replicas: a refusal is final whatever they confirmed.
    if (verdict == "unknown") {
        checked.verdict = CheckedPost::Verdict::UnknownToken;
    } else if (verdict == "other") {
        checked.verdict = CheckedPost::Verdict::OtherPlayer;
    } else if (verdict == "limited" && r.size() == 2) {
        checked.verdict = CheckedPost::Verdict::RateLimited;
        const std::string& wait = r[1].text;
        std::from_chars(wait.data(), wait.data() + wait.size(), checked.retryAfterSeconds);
    } else if (verdict == "posted" && r.size() == 4) {
        auto best = scoreOf(r[2]);
        if (!best || r[1].type != RedisReply::Type::Integer || r[3].type != RedisReply::Type::Integer)
            return malformed();
        if (!written.value.confirmed) return notConfirmed<CheckedPost>();
        checked.posted = PostResult{*best, r[3].integer + 1, r[1].integer > 0};
    } else {
        return malformed();
    }
    return {Outcome::Ok, checked, {}};
}

Stored<std::vector<Entry>> Store::entries(const RedisReply& flat, std::size_t from, std::int64_t first) {
    auto malformed = [] { return refusal<std::vector<Entry>>("ERR a range of another form"); };
    if (flat.type != RedisReply::Type::Array || flat.elements.size() < from ||
        (flat.elements.size() - from) % 3 != 0)
        return malformed();
    std::vector<Entry> out((flat.elements.size() - from) / 3);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const RedisReply* e = &flat.elements[from + 3 * i];
        auto score = scoreOf(e[1]);
        if (!score) return malformed();
        // A name missing (a record removed by hand) shows as empty rather than failing the read.
        out[i] = Entry{first + static_cast<std::int64_t>(i) + 1, e[0].text,
                       e[2].type == RedisReply::Type::String ? e[2].text : std::string(), *score};
    }
    return {Outcome::Ok, std::move(out), {}};
}

Stored<std::vector<Entry>> Store::top(const std::string& board, int count) {
    auto flat = read(topScript(), {boardKey(board)}, {std::to_string(count)});
    if (flat.outcome != Outcome::Ok) return passOn<std::vector<Entry>>(flat);
    return entries(flat.value, 0, 0);
}

Stored<Standing> Store::standing(const std::string& board, const std::string& playerId, int neighbours) {
    auto flat = read(standingScript(), {boardKey(board), playerKey(playerId)},
                     {playerId, std::to_string(neighbours)});
    if (flat.outcome != Outcome::Ok) return passOn<Standing>(flat);
    if (flat.value.type == RedisReply::Type::Nil) return {Outcome::NotFound, {}, {}};
    if (flat.value.type == RedisReply::Type::Array && flat.value.elements.empty())
        return {Outcome::Ok, {}, {}};
    if (flat.value.type != RedisReply::Type::Array ||
        flat.value.elements[0].type != RedisReply::Type::Integer)
        return refusal<Standing>("ERR a standing of another form");
    auto list = entries(flat.value, 1, flat.value.elements[0].integer);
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
