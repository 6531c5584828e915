#pragma once
// Each test gets its own Redis and its own server, started fresh, and the calls a client makes.
#include "tests/services/ServiceProcesses.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace services::test {

struct Player {
    std::string id;
    std::string token;
};

struct Reply {
    int status = 0;  // 0: no answer at all
    nlohmann::json body;
};

class ServiceTest : public ::testing::Test {
  protected:
    // Options for the server; a test that needs others sets them before SetUp by overriding this.
    virtual std::vector<std::string> serverOptions() const { return {}; }

    void SetUp() override {
        ASSERT_FALSE(folder_.path().empty());
        ASSERT_TRUE(redis_.start()) << "redis-server did not start; its log is in " << folder_.path();
        ASSERT_TRUE(server_.start(redis_.port(), serverOptions())) << "tumbrelix-services did not start";
    }

    // A failed test shows what the server and Redis said, before their folder goes away.
    void TearDown() override {
        if (!HasFailure()) return;
        for (const char* log : {"server.log", "redis.log"}) {
            std::ifstream in(folder_.path() / log);
            std::cerr << "---- " << log << "\n" << in.rdbuf() << "\n";
        }
    }

    static Reply reply(const httplib::Result& result) {
        if (!result) return {};
        return {result->status, nlohmann::json::parse(result->body, nullptr, false)};
    }

    static httplib::Headers bearer(const std::string& token) {
        return {{"Authorization", "Bearer " + token}};
    }

    Reply get(const std::string& path) {
        auto client = server_.client();
        return reply(client.Get(path));
    }

    Reply send(const std::string& method, const std::string& path, const std::string& body,
               const httplib::Headers& headers = {}) {
        auto client = server_.client();
        if (method == "PATCH") return reply(client.Patch(path, headers, body, "application/json"));
        return reply(client.Post(path, headers, body, "application/json"));
    }

    Player signUp(const std::string& name) {
        const Reply r = send("POST", "/v1/players", nlohmann::json{{"name", name}}.dump());
        EXPECT_EQ(r.status, 201) << r.body.dump();
        if (r.status != 201) return {};
        return {r.body["playerId"].get<std::string>(), r.body["token"].get<std::string>()};
    }

    Reply post(const Player& player, long long score, const std::string& board = "Top%20Score") {
        return send("POST", "/v1/boards/" + board + "/scores",
                    nlohmann::json{{"playerId", player.id}, {"score", score}}.dump(), bearer(player.token));
    }

    TemporaryFolder folder_;
    RedisProcess redis_{folder_.path()};
    ServerProcess server_{folder_.path()};
};

}  // namespace services::test
