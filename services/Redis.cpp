/*
 * Speaks to Redis through hiredis and shares the connections among threads. run, pipeline and
 * script all go through send, which queues a command, and receive, which sends what is queued and
 * waits for one reply, so replies come in the order of the commands. A connection has no lock of
 * its own because one Lease holds it at a time; the pool's mutex guards only idle_. A Lease
 * returns its connection when destroyed, so the pool has to outlive its leases.
 */
#include "services/Redis.h"

#include <hiredis.h>

#include <charconv>
#include <cstdlib>
#include <iterator>

namespace services {

namespace {

// Copies nested arrays by recursion, so an error inside an array stays an Error element. Text goes
// by its length, which keeps zero bytes, and a type not listed here becomes Nil.
RedisReply copyReply(const redisReply& reply) {
    RedisReply out;
    switch (reply.type) {
        case REDIS_REPLY_INTEGER:
            out.type = RedisReply::Type::Integer;
            out.integer = reply.integer;
            break;
        case REDIS_REPLY_STRING:
        case REDIS_REPLY_STATUS:
        case REDIS_REPLY_ERROR:
            out.type = reply.type == REDIS_REPLY_STRING   ? RedisReply::Type::String
                       : reply.type == REDIS_REPLY_STATUS ? RedisReply::Type::Status
                                                          : RedisReply::Type::Error;
            out.text.assign(reply.str, reply.len);
            break;
        case REDIS_REPLY_ARRAY:
            out.type = RedisReply::Type::Array;
            out.elements.reserve(reply.elements);
            for (std::size_t i = 0; i < reply.elements; ++i)
                out.elements.push_back(copyReply(*reply.element[i]));
            break;
        default:
            out.type = RedisReply::Type::Nil;
            break;
    }
    return out;
}

timeval toTimeval(int ms) {
    return timeval{ms / 1000, (ms % 1000) * 1000};
}

}  // namespace

std::unique_ptr<RedisConnection> RedisConnection::open(const RedisAddress& address, std::string& error) {
    redisContext* context =
        redisConnectWithTimeout(address.host.c_str(), address.port, toTimeval(address.timeoutMs));
    if (context == nullptr) {
        error = "Redis at " + address.host + ":" + std::to_string(address.port) + ": out of memory";
        return nullptr;
    }
    // A failed connect still returns a context, which has to be freed here since no
    // RedisConnection owns it yet.
    if (context->err != 0) {
        error = "Redis at " + address.host + ":" + std::to_string(address.port) + ": " + context->errstr;
        redisFree(context);
        return nullptr;
    }
    // The time-out above covers connecting only; this one covers later reads and writes.
    redisSetTimeout(context, toTimeval(address.timeoutMs));
    // From here the destructor frees the context, also when AUTH fails.
    std::unique_ptr<RedisConnection> connection(new RedisConnection(context));
    if (!address.password.empty()) {
        auto reply = connection->run({"AUTH", address.password});
        if (!reply || reply->isError()) {
            error = "Redis at " + address.host + ":" + std::to_string(address.port) +
                    ": AUTH refused: " + (reply ? reply->text : connection->lastError());
            return nullptr;
        }
    }
    return connection;
}

RedisConnection::~RedisConnection() {
    redisFree(context_);
}

bool RedisConnection::broken() const {
    return context_->err != 0;
}

// The command is written in Redis's protocol here, in one buffer of the connection's own that
// keeps its size: the client library's formatting cost more than the rest of a read's work on this
// side.
bool RedisConnection::send(const RedisCommand& command) {
    out_.clear();
    const auto appendCount = [this](char kind, std::size_t n) {
        char digits[24];
        const auto end = std::to_chars(std::begin(digits), std::end(digits), n).ptr;
        out_ += kind;
        out_.append(digits, end);
        out_ += "\r\n";
    };
    // GET with the key a goes out as *2, $3, GET, $1, a, each followed by CR LF. The lengths let
    // an argument hold any bytes, line ends included.
    appendCount('*', command.size());
    for (const std::string& arg : command) {
        appendCount('$', arg.size());
        out_ += arg;
        out_ += "\r\n";
    }
    // hiredis copies the bytes to its own output buffer and writes nothing to the socket yet, so
    // out_ can be reused for the next command of a pipeline.
    if (redisAppendFormattedCommand(context_, out_.data(), out_.size()) != REDIS_OK) {
        lastError_ = context_->errstr;
        return false;
    }
    return true;
}

std::optional<RedisReply> RedisConnection::receive() {
    void* raw = nullptr;
    if (redisGetReply(context_, &raw) != REDIS_OK || raw == nullptr) {
        lastError_ = context_->err != 0 ? context_->errstr : "no reply";
        if (raw != nullptr) freeReplyObject(raw);
        return std::nullopt;
    }
    RedisReply reply = copyReply(*static_cast<redisReply*>(raw));
    freeReplyObject(raw);
    return reply;
}

std::optional<RedisReply> RedisConnection::run(const RedisCommand& command) {
    if (broken() || !send(command)) return std::nullopt;
    return receive();
}

// An error reply from Redis takes its place in the result like any other; only a connection
// failure gives nothing at all, and then some of the commands may have run already. An empty list
// gives an empty vector.
std::optional<std::vector<RedisReply>> RedisConnection::pipeline(const std::vector<RedisCommand>& commands) {
    if (broken()) return std::nullopt;
    for (const RedisCommand& command : commands)
        if (!send(command)) return std::nullopt;
    std::vector<RedisReply> replies;
    replies.reserve(commands.size());
    for (std::size_t i = 0; i < commands.size(); ++i) {
        auto reply = receive();
        if (!reply) return std::nullopt;
        replies.push_back(std::move(*reply));
    }
    return replies;
}

std::optional<RedisReply> RedisConnection::script(const std::string& source, const std::string& sha1,
                                                  const std::vector<std::string>& keys,
                                                  const std::vector<std::string>& args, bool readOnly) {
    // The key count tells Redis where KEYS ends and ARGV begins: one key with the arguments 20 and
    // 2 gives EVALSHA, the name, 1, the key, 20, 2.
    RedisCommand command{readOnly ? "EVALSHA_RO" : "EVALSHA", sha1, std::to_string(keys.size())};
    command.insert(command.end(), keys.begin(), keys.end());
    command.insert(command.end(), args.begin(), args.end());
    auto reply = run(command);
    // NOSCRIPT comes before the script has run at all, so sending it again cannot apply it twice.
    // EVAL also makes Redis remember the text, so the next EVALSHA finds it.
    if (reply && reply->isError() && reply->text.starts_with("NOSCRIPT")) {
        command[0] = readOnly ? "EVAL_RO" : "EVAL";
        command[1] = source;
        reply = run(command);
    }
    return reply;
}

RedisPool::Lease::~Lease() {
    // A moved-from lease still has its pool_ pointer but an empty connection_, and that test keeps
    // it from returning anything. A broken connection is closed by the member's own destructor.
    if (pool_ != nullptr && connection_ && !connection_->broken()) pool_->giveBack(std::move(connection_));
}

std::optional<RedisPool::Lease> RedisPool::lease(std::string& error) {
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            // The latest one returned goes out first, untested: if it died while idle, its first
            // command fails and reconnect is the way on.
            std::unique_ptr<RedisConnection> connection = std::move(idle_.back());
            idle_.pop_back();
            return Lease(*this, std::move(connection));
        }
    }
    // Connecting happens outside the lock: a slow connect must not hold up threads that have one.
    std::unique_ptr<RedisConnection> connection = connect(error);
    if (!connection) return std::nullopt;
    return Lease(*this, std::move(connection));
}

std::optional<RedisPool::Lease> RedisPool::reconnect(std::string& error) {
    // Declared outside the locked block so that the old connections are closed after the mutex is
    // released. Connections leased to other threads are not touched.
    std::vector<std::unique_ptr<RedisConnection>> stale;
    {
        std::lock_guard lock(mutex_);
        stale.swap(idle_);
    }
    std::unique_ptr<RedisConnection> connection = connect(error);
    if (!connection) return std::nullopt;
    return Lease(*this, std::move(connection));
}

std::unique_ptr<RedisConnection> RedisPool::connect(std::string& error) const {
    if (sentinels_.empty()) return RedisConnection::open(address_, error);
    return connectToPrimary(error);
}

// Each sentinel in turn: one that has not yet heard of a failover names the old primary, which is
// either gone or answers ROLE as a replica now; the next sentinel may know better. A connection is
// made only to a Redis that says it is the primary.
std::unique_ptr<RedisConnection> RedisPool::connectToPrimary(std::string& error) const {
    error = "no sentinel names a primary \"" + primaryName_ + "\" that can be reached";
    for (const RedisAddress& sentinelAddress : sentinels_) {
        std::string sentinelError;
        auto sentinel = RedisConnection::open(sentinelAddress, sentinelError);
        if (!sentinel) continue;
        auto named = sentinel->run({"SENTINEL", "get-master-addr-by-name", primaryName_});
        if (!named || named->type != RedisReply::Type::Array || named->elements.size() != 2) continue;
        // The copy brings the password and time-out along; only host and port are replaced.
        RedisAddress primary = address_;
        primary.host = named->elements[0].text;
        primary.port = std::atoi(named->elements[1].text.c_str());
        std::string primaryError;
        auto connection = RedisConnection::open(primary, primaryError);
        if (!connection) {
            error = primaryError;
            continue;
        }
        auto role = connection->run({"ROLE"});
        if (role && role->type == RedisReply::Type::Array && !role->elements.empty() &&
            role->elements[0].text == "master")
            return connection;
        error = "Redis at " + primary.host + ":" + std::to_string(primary.port) + " is not a primary";
    }
    return nullptr;
}

std::size_t RedisPool::idleCount() const {
    std::lock_guard lock(mutex_);
    return idle_.size();
}

// Locks mutex_ itself, so it must not be called with the mutex held.
void RedisPool::giveBack(std::unique_ptr<RedisConnection> connection) {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(connection));
}

}  // namespace services
