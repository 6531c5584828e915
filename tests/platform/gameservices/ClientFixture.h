#pragma once
// The game-services layer of a fresh world, on stores of its own, against a real server and Redis.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "engine/core/World.h"
#include "engine/storage/Stores.h"
#include "platform/gameservices/GameServices.h"
#include "tests/services/BoardRequests.h"
#include "tests/services/ServiceProcesses.h"

class ClientFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.path().empty());
        ASSERT_TRUE(redis_.start());
        port_ = services::test::freeLoopbackPort();
        ASSERT_TRUE(server_.start(redis_.port(), {"--port", std::to_string(port_)}));
        ASSERT_EQ(server_.port(), port_);
        stores_ = std::make_unique<engine::storage::Stores>(folder_.path() / "data");
        engine::storage::setCurrentStores(stores_.get());
        config_.url = "http://127.0.0.1:" + std::to_string(port_);
        config_.coalesceSeconds = 0.0;
        config_.retrySeconds = 0.1;
        config_.connectTimeoutMs = 500;
        config_.readTimeoutMs = 1000;
    }
    void TearDown() override {
        world_.reset();
        engine::storage::setCurrentStores(nullptr);
        stores_.reset();
        platform::GameServices::configure({});
    }
    // A new world (as a new launch of the game) with the layer in it, initialised.
    platform::GameServices& launch() {
        world_.reset();
        world_ = std::make_unique<engine::World>();
        platform::GameServices::configure(config_);
        auto& gs = platform::GameServices::of(*world_);
        gs.initialize();
        return gs;
    }
    // Frame boundaries until `done` holds (or a few seconds pass).
    bool until(platform::GameServices& gs, const std::function<bool()>& done, double seconds = 8.0) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            gs.frameEnd();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    platform::GameServices::Login signIn(platform::GameServices& gs) {
        std::optional<platform::GameServices::Login> got;
        gs.subscribe([&](platform::GameServices::Login l) { got = l; });
        gs.startManagedInitialization();
        EXPECT_TRUE(until(gs, [&] { return got.has_value(); }));
        return got.value_or(platform::GameServices::Login::Failed);
    }
    // The score the server keeps for the local player, or nothing.
    std::optional<int64_t> serverBest() {
        return services::test::bestOnServer(server_, platform::account::load().playerId);
    }

    services::test::TemporaryFolder folder_;
    services::test::RedisProcess redis_{folder_.path()};
    services::test::ServerProcess server_{folder_.path()};
    int port_ = 0;
    std::unique_ptr<engine::storage::Stores> stores_;
    std::unique_ptr<engine::World> world_;
    platform::GameServices::Config config_;
};
