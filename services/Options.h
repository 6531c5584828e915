#pragma once
// The server's settings, all from the command line. The defaults are safe for one machine: it listens
// on loopback only, and nothing secret is built in (a Redis password is read from a file).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace services {

// A token bucket: up to `burst` requests at once, refilled at `perSecond`.
struct BucketRule {
    double burst = 1;
    double perSecond = 1;
};

struct HostPort {
    std::string host;
    int port = 0;
    bool operator==(const HostPort&) const = default;
};

struct Settings {
    std::string listenAddress = "127.0.0.1";
    int port = 8080;         // 0: any free port (the chosen one is printed at start)
    bool reusePort = false;  // share the port with other processes that ask for it too
    std::string redisHost = "127.0.0.1";
    int redisPort = 6379;
    std::string redisPassword;  // read from --redis-password-file
    int redisTimeoutMs = 2000;
    // Given sentinels, the primary is the one they name sentinelPrimary (--redis-host and -port are
    // not used), found again after a failover.
    std::vector<HostPort> sentinels;
    std::string sentinelPrimary = "tumbrelix";
    // A change is acknowledged once this many replicas have it; absent: 1 with sentinels, else 0.
    std::optional<int> replicaAcks;
    int replicaAckTimeoutMs = 500;
    std::vector<HostPort> readReplicas;  // board reads and names go to these in turn
    int threads = 128;                   // each works on one request at a time; an open connection holds none
    int requestTimeoutMs = 5000;         // to send a whole request, from the connection or the last answer
    std::size_t maxBodyBytes = 4096;
    std::int64_t maxScore = 1'000'000'000'000;
    int maxTop = 100;
    int maxNeighbours = 10;
    BucketRule playerRate{20, 2};    // per player: posts and renames
    BucketRule signupRate{10, 0.2};  // per client address: sign-ups
    std::vector<std::string> boards{"Top Score"};
    // Origins whose pages may call the server from a browser (the answers name them); none: no page
    // of another origin may.
    std::vector<std::string> allowedOrigins;
};

struct ParsedOptions {
    std::optional<Settings> settings;  // absent: see error, or help was asked for
    bool help = false;
    std::string error;
};

ParsedOptions parseOptions(std::span<const std::string> args);
std::string usage();

// Redis keeps sorted-set scores as doubles: whole numbers stay exact up to 2^53.
inline constexpr std::int64_t largestExactScore = std::int64_t{1} << 53;

}  // namespace services
