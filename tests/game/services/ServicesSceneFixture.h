/*
 * Runs the game scene against a Redis process and a game server started for each test on a free
 * loopback port. SetUp only fills in the configuration, so a test can still change it or seed
 * players before start() applies it and loads the scene. From then on until() and settled() run
 * frames in real time while reports travel, and serverBest() asks the server what it holds for the
 * local account.
 */
#pragma once
// The game scene with its game services pointed at a real server and Redis of the test's own.
#include <chrono>
#include <functional>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/gameservices/GameServices.h"
#include "platform/gameservices/PlayerAccount.h"
#include "tests/game/GameFixture.h"
#include "tests/services/BoardRequests.h"
#include "tests/services/ServiceProcesses.h"

class ServicesScene : public GameFixture {
  protected:
    ServicesScene() : GameFixture({540, 960}, false) {}
    void SetUp() override {
        GameFixture::SetUp();
        // Redis has to be up first, because the server is started with its port.
        ASSERT_TRUE(redis_.start());
        port_ = services::test::freeLoopbackPort();
        ASSERT_TRUE(server_.start(redis_.port(), {"--port", std::to_string(port_)}));
        config.url = "http://127.0.0.1:" + std::to_string(port_);
        config.coalesceSeconds = 0.0;
        config.connectTimeoutMs = 500;
        config.readTimeoutMs = 1000;
    }
    void TearDown() override {
        GameFixture::TearDown();
        // The configuration is static, so it is emptied or the next test would look for this
        // test's server.
        platform::GameServices::configure({});
    }
    void start() {
        platform::GameServices::configure(config);
        launch();
    }
    platform::GameServices& services() { return platform::GameServices::of(*world); }
    // Frames, with the worker given time, until `done` holds.
    bool until(const std::function<bool()>& done, double secondsMax = 8.0) {
        // The limit is real time and not a number of frames, since the server's answers do not
        // follow the game's clock.
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(secondsMax);
        while (std::chrono::steady_clock::now() < end) {
            frames(1);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // Nothing left to send or to hear back.
    bool settled() {
        return until([&] {
            services().drain();
            return !services().hasPendingReport() && services().signedIn();
        });
    }
    std::optional<int64_t> serverBest() {
        return services::test::bestOnServer(server_, platform::account::load().playerId);
    }
    void seedPlayer(const std::string& name, int score) {
        ASSERT_TRUE(services::test::seedPlayer(server_, name, score)) << name;
    }

    // Declared before the two processes, which take its path when they are built; members are
    // destroyed in reverse, so the folder outlasts both.
    services::test::TemporaryFolder folder_;
    services::test::RedisProcess redis_{folder_.path()};
    services::test::ServerProcess server_{folder_.path()};
    int port_ = 0;
    platform::GameServices::Config config;
};
