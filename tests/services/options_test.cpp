#include "services/Options.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

namespace services {
namespace {

ParsedOptions parse(std::vector<std::string> args) {
    return parseOptions(args);
}

TEST(Options, DefaultsListenOnLoopbackWithNoSecret) {
    auto parsed = parse({});
    ASSERT_TRUE(parsed.settings);
    EXPECT_EQ(parsed.settings->listenAddress, "127.0.0.1");
    EXPECT_TRUE(parsed.settings->redisPassword.empty());
    EXPECT_EQ(parsed.settings->boards, std::vector<std::string>{"Top Score"});
    EXPECT_FALSE(parsed.settings->reusePort);  // a port another server holds is refused
}

TEST(Options, ValuesAreReadAndBoardsReplaceTheDefault) {
    auto parsed =
        parse({"--port", "0", "--threads", "8", "--max-score", "500", "--rate-per-second", "0.5",
               "--reuse-port", "--request-timeout-ms", "250", "--board", "Top Score", "--board", "Weekly"});
    ASSERT_TRUE(parsed.settings) << parsed.error;
    EXPECT_EQ(parsed.settings->port, 0);
    EXPECT_TRUE(parsed.settings->reusePort);  // a switch: it takes no value
    EXPECT_EQ(parsed.settings->requestTimeoutMs, 250);
    EXPECT_EQ(parsed.settings->threads, 8);
    EXPECT_EQ(parsed.settings->maxScore, 500);
    EXPECT_DOUBLE_EQ(parsed.settings->playerRate.perSecond, 0.5);
    EXPECT_EQ(parsed.settings->boards, (std::vector<std::string>{"Top Score", "Weekly"}));
}

TEST(Options, SentinelsAndReplicasAreListedAndAcksFollowThem) {
    auto single = parse({});
    ASSERT_TRUE(single.settings);
    EXPECT_TRUE(single.settings->sentinels.empty());  // one Redis, as before, unless told otherwise
    EXPECT_FALSE(single.settings->replicaAcks);

    auto ha =
        parse({"--sentinel", "10.0.0.1:26379", "--sentinel", "[::1]:26380", "--sentinel-primary", "boards",
               "--read-replica", "10.0.0.2:6380", "--replica-acks", "2", "--replica-ack-timeout-ms", "250"});
    ASSERT_TRUE(ha.settings) << ha.error;
    EXPECT_EQ(ha.settings->sentinels, (std::vector<HostPort>{{"10.0.0.1", 26379}, {"[::1]", 26380}}));
    EXPECT_EQ(ha.settings->sentinelPrimary, "boards");
    EXPECT_EQ(ha.settings->readReplicas, (std::vector<HostPort>{{"10.0.0.2", 6380}}));
    EXPECT_EQ(ha.settings->replicaAcks, 2);
    EXPECT_EQ(ha.settings->replicaAckTimeoutMs, 250);
}

TEST(Options, AllowedOriginsAreListedAsGiven) {
    EXPECT_TRUE(parse({}).settings->allowedOrigins.empty());  // no page of another origin, as before
    auto parsed =
        parse({"--allow-origin", "https://play.example.com", "--allow-origin", "http://localhost:8000"});
    ASSERT_TRUE(parsed.settings) << parsed.error;
    EXPECT_EQ(parsed.settings->allowedOrigins,
              (std::vector<std::string>{"https://play.example.com", "http://localhost:8000"}));
}

TEST(Options, PasswordComesFromAFile) {
    const std::string path = testing::TempDir() + "/services-options-password-" + std::to_string(::getpid());
    std::ofstream(path) << "s3cret\n";
    auto parsed = parse({"--redis-password-file", path});
    ASSERT_TRUE(parsed.settings) << parsed.error;
    EXPECT_EQ(parsed.settings->redisPassword, "s3cret");
}

TEST(Options, BadValuesAreNamed) {
    struct Case {
        std::vector<std::string> args;
        std::string mentions;
    };
    const Case cases[] = {
        {{"--port", "70000"}, "--port"},
        {{"--port"}, "--port"},
        {{"--threads", "0"}, "--threads"},
        {{"--request-timeout-ms", "0"}, "--request-timeout-ms"},
        {{"--max-score", "9007199254740993"}, "--max-score"},  // past what a sorted set holds exactly
        {{"--rate-per-second", "0"}, "--rate-per-second"},
        {{"--rate-burst", "nan"}, "--rate-burst"},
        {{"--board", "a/b"}, "--board"},
        {{"--redis-password-file", "/nonexistent/file"}, "--redis-password-file"},
        {{"--bogus", "1"}, "--bogus"},
        {{"--sentinel", "localhost"}, "--sentinel"},
        {{"--sentinel", ":26379"}, "--sentinel"},
        {{"--read-replica", "host:0"}, "--read-replica"},
        {{"--replica-acks", "-1"}, "--replica-acks"},
        // Forms a browser never sends as its Origin, which would never match.
        {{"--allow-origin", "*"}, "--allow-origin"},
        {{"--allow-origin", "play.example.com"}, "--allow-origin"},
        {{"--allow-origin", "https://play.example.com/"}, "--allow-origin"},
        {{"--allow-origin", "https://Play.example.com"}, "--allow-origin"},
        {{"--allow-origin", "https://"}, "--allow-origin"},
    };
    for (const Case& c : cases) {
        auto parsed = parse(c.args);
        EXPECT_FALSE(parsed.settings) << c.mentions;
        EXPECT_NE(parsed.error.find(c.mentions), std::string::npos) << parsed.error;
    }
}

}  // namespace
}  // namespace services
