// What every game test starts from: a data folder of its own and the state of a fresh process.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/input/Input.h"
#include "game/cannon/CannonController.h"
#include "game/services/AdsManager.h"
#include "game/services/DailyReward.h"
#include "game/services/LeaderboardManager.h"
#include "game/services/SocialManager.h"
#include "game/stage/ButtonCanvas.h"

namespace gametest {

// A folder for this test alone: other runs of the suites (other builds, other checkouts) may share
// the temporary folder, so it carries the process id as well as the test's name.
inline std::filesystem::path scratchDir(const std::string& prefix) {
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "tumbrelix-" + prefix + "-" + std::to_string(::getpid()) + "-" +
                       info->test_suite_name() + "-" + info->name();
    for (char& c : name)
        if (c == '/') c = '-';
    return std::filesystem::temp_directory_path() / name;
}

// The class-wide state of the stage and the cannon, and the pointer, as a new launch finds them.
inline void freshProcess(engine::Vec2 screen) {
    game::ButtonCanvas::resetStatics();
    game::CannonController::resetStatics();
    game::AdsManager::resetStatics();
    game::DailyReward::resetStatics();
    game::LeaderboardManager::resetStatics();
    game::SocialManager::resetStatics();
    engine::input::current().reset();
    engine::input::current().setScreenSize(screen);
}

}  // namespace gametest
