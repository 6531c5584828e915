// The game scene with the device's clock in the test's hands (wall and monotonic clocks that move
// only with the frames, or when a test moves them) and the rewarded video initialised and loaded.
#pragma once

#include <chrono>

#include "engine/ui/AnimatedView.h"
#include "game/services/AdsManager.h"
#include "game/services/DailyReward.h"
#include "platform/ads/RewardedVideo.h"
#include "platform/clock/Clock.h"
#include "platform/clock/ClockTamperCheck.h"
#include "tests/game/GameFixture.h"
#include "tests/platform/clock/ZoneFixture.h"

namespace servicestest {

using namespace std::chrono_literals;
using engine::ui::clickButton;
using game::AdsManager;
using game::ButtonCanvas;
using game::DailyReward;
using platform::AdShowResult;
using platform::Clock;
using platform::RewardedVideo;

// 2024-03-01 10:00:00 UTC.
inline constexpr Clock::WallTime kTen{std::chrono::seconds(1'709'287'200)};

class Services : public scenetest::GameScene {
  protected:
    void SetUp() override {
        GameScene::SetUp();
        Clock::device().setSources({[this] { return wall; }, [this] { return mono; }});
        Clock::device().setOffset(0s);
        platform::ClockTamperCheck::device().arm();
    }
    void TearDown() override {
        GameScene::TearDown();
        Clock::device().setSources({});
        platform::ClockTamperCheck::device().arm();
    }
    // A new launch of the game: a fresh scene, the video service initialised and loaded.
    void start(int settle = 2) {
        launch();
        auto& ads = RewardedVideo::of(*world);
        ads.initialize("1234567", true);
        ads.finishLoadingNow();
        step(settle);
    }
    // Frames whose time passes on the hand clocks too.
    void step(int n = 1, float dt = 1.f / 60) {
        for (int i = 0; i < n; ++i) {
            const auto d =
                std::chrono::duration_cast<Clock::WallTime::duration>(std::chrono::duration<float>(dt));
            wall += d;
            mono += std::chrono::duration_cast<Clock::MonotonicTime::duration>(d);
            frames(1, dt);
        }
    }
    void stepSeconds(float s) { step(int(s * 60 + 0.5f)); }
    // Until the video service has delivered what it holds (a result arrives at a frame boundary).
    void stepUntilNoVideo(int limit = 600) {
        for (int i = 0; i < limit && ads().isShowing(); ++i) step();
        step(2);
    }
    // A press and release where nothing of the interface is: a shot, when the cannon may fire.
    void tapSky() {
        const engine::Vec2 at{540.f, 1100.f};
        auto& in = engine::input::current();
        in.pointerMove(at);
        in.pointerPress(at);
        step();
        in.pointerRelease(at);
        step();
    }
    RewardedVideo& ads() { return RewardedVideo::of(*world); }
    DailyReward& reward() { return *obj("DailyReward").getComponent<DailyReward>(); }
    static bool visible(const engine::Ref<engine::ui::AnimatedView>& v) { return v && v->isVisible(); }
    engine::storage::ProtectedStore& secure() { return stores->secure(); }

    ScopedZone zone{"UTC0"};
    Clock::WallTime wall = kTen;
    Clock::MonotonicTime mono{1000s};
};

}  // namespace servicestest
