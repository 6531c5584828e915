#pragma once
// Connections to Redis and the pool the worker threads share. A request leases one connection for
// its few commands and gives it back; a connection that failed is dropped and a fresh one is made on
// the next lease, so the server rides out a Redis restart without being restarted itself. Given
// sentinels, a pool asks them where the primary is for each new connection, so it follows a
// failover the same way.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct redisContext;

namespace services {

struct RedisAddress {
    std::string host = "127.0.0.1";
    int port = 6379;
    std::string password;
    int timeoutMs = 2000;
};

// One reply, copied out of the client library's own structure.
struct RedisReply {
    enum class Type { Nil, Integer, String, Status, Error, Array };
    Type type = Type::Nil;
    long long integer = 0;
    std::string text;  // String, Status and Error
    std::vector<RedisReply> elements;

    bool isError() const { return type == Type::Error; }
};

using RedisCommand = std::vector<std::string>;

class RedisConnection {
  public:
    static std::unique_ptr<RedisConnection> open(const RedisAddress& address, std::string& error);
    ~RedisConnection();
    RedisConnection(const RedisConnection&) = delete;
    RedisConnection& operator=(const RedisConnection&) = delete;

    // Absent when the connection failed (then broken() is true and the reason is in lastError()).
    std::optional<RedisReply> run(const RedisCommand& command);
    // Sends every command before reading any reply: one round trip for all of them.
    std::optional<std::vector<RedisReply>> pipeline(const std::vector<RedisCommand>& commands);
    // EVALSHA, and EVAL once when this Redis has not seen the script yet; readOnly uses their _RO
    // forms, which a replica runs too.
    std::optional<RedisReply> script(const std::string& source, const std::string& sha1,
                                     const std::vector<std::string>& keys,
                                     const std::vector<std::string>& args, bool readOnly = false);

    bool broken() const;
    const std::string& lastError() const { return lastError_; }

  private:
    explicit RedisConnection(redisContext* context) : context_(context) {}
    bool send(const RedisCommand& command);
    std::optional<RedisReply> receive();

    redisContext* context_;
    std::string lastError_;
    std::string out_;  // the command being sent
};

class RedisPool {
  public:
    explicit RedisPool(RedisAddress address) : address_(std::move(address)) {}
    // With sentinels, the primary they name primaryName (address gives the password and time-out);
    // without, address itself.
    RedisPool(RedisAddress address, std::vector<RedisAddress> sentinels, std::string primaryName)
        : address_(std::move(address)),
          sentinels_(std::move(sentinels)),
          primaryName_(std::move(primaryName)) {}

    class Lease {
      public:
        Lease(RedisPool& pool, std::unique_ptr<RedisConnection> connection)
            : pool_(&pool), connection_(std::move(connection)) {}
        Lease(Lease&&) noexcept = default;
        Lease& operator=(Lease&&) noexcept = default;
        ~Lease();
        RedisConnection* operator->() const { return connection_.get(); }
        RedisConnection& operator*() const { return *connection_; }

      private:
        RedisPool* pool_;
        std::unique_ptr<RedisConnection> connection_;
    };

    // An idle connection, or a new one; absent (with the reason in error) when Redis cannot be reached.
    std::optional<Lease> lease(std::string& error);
    // A new connection, after one failed: Redis went away, so the idle ones are as stale and are
    // dropped.
    std::optional<Lease> reconnect(std::string& error);
    std::size_t idleCount() const;

  private:
    void giveBack(std::unique_ptr<RedisConnection> connection);
    std::unique_ptr<RedisConnection> connect(std::string& error) const;
    std::unique_ptr<RedisConnection> connectToPrimary(std::string& error) const;

    RedisAddress address_;
    std::vector<RedisAddress> sentinels_;
    std::string primaryName_;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<RedisConnection>> idle_;
};

}  // namespace services
