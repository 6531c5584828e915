// The daily reward on the main menu: every 120 minutes a few bonus balls or one bomb, taken from the
// reward button; the one-time welcome bonus on the first play of level 1; and the second helping
// after a rewarded video (the post-reward panel). The reward moment is kept in the protected store
// in the stored 64-bit date-time form, and the clock-tamper check guards it.
//
// It sits on the object named "DailyReward"; its two reward panels are the children
// "RewardsPanel" and "PostRewardsPanel" of the stage controller's object.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/render/ParticleSystem.h"
#include "engine/storage/ProtectedStore.h"
#include "engine/ui/AnimatedView.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/cannon/CannonController.h"
#include "game/shared/StoredKeys.h"
#include "platform/ads/AdShowResult.h"
#include "platform/clock/DateTime.h"

namespace game {

class DailyReward : public engine::Component {
    TUMBRELIX_COMPONENT(DailyReward)
  public:
    static constexpr const char* kObjectName = "DailyReward";
    static constexpr std::chrono::minutes kPeriod{120};
    // The title's opacity while the reward is not due.
    static constexpr float kWaitingAlpha = 60.f / 255.f;

    // ---- Class-wide state
    // The instant (UTC) from which the reward may be taken. The wait is real time: a change of the
    // zone's clocks (daylight saving) must not make it an hour shorter or longer.
    static platform::DateTime nextRewardTime;
    // How OnCloseApp ends the program; the application puts it in at start (none in tests).
    static std::function<void()> quitApplication;
    static void resetStatics();

    std::string nextRewardTimeLabel{keys::nextRewardTime.name};
    static constexpr std::string_view FirstTimeBonusLabel = keys::FirstTimeBonus.name;
    int randomRewardValue = 0;  // 0 balls, 1 bomb; drawn once at start
    int rndReward = 0;          // balls, 3 to 9, drawn at each opening
    engine::Ref<CannonController> player;
    engine::ObjectRef _buttonCan;  // the stage controller's object, whose views the reward opens
    engine::Ref<engine::ui::AnimatedView> RewardPanel;
    engine::Ref<engine::ui::AnimatedView> postRewardPanel;
    engine::Ref<engine::ui::Button> dailyRewardButton;
    engine::Ref<engine::ui::Text> TimerTEXT;
    engine::Ref<engine::ui::Text> rewardTextTitle;
    engine::Ref<engine::ui::Text> RewardTEXT;
    engine::Ref<engine::ui::Text> postRewardTEXT;
    engine::Ref<engine::ui::Image> bombImg, postBombImg;
    engine::Ref<engine::ui::AnimatedView> firstTimeBonusPanel;
    engine::Ref<engine::ui::AnimatedView> cheatingDetectedView;
    engine::Ref<engine::render::ParticleSystem> particleEffects;

    // ---- The balances, read and written straight through to the protected store
    bool FirstTimeBonus() const;
    void setFirstTimeBonus(bool v);
    int IAPBalls() const;
    void setIAPBalls(int v);
    // Read with a default of 1, so a first bomb on a device that never stored one makes 2.
    int IAPBomb() const;
    void setIAPBomb(int v);

    void start() override;
    void update() override { CheckTimer(); }
    void onDestroy() override;

    void CheckTimer();
    void OpenRewardPanel();
    void CloseRewardPanel();
    void OnPlay();
    void OpenFirstTimeBonusPanel();
    void CloseFirstTimeBonusPanel();
    void OnSpawnParticles();
    void OnCloseApp();
    // hh:mm:ss of a span's hour (0-23), minute and second components, each truncated.
    static std::string FormattedTime(platform::Ticks span);

    // ---- The second helping, after a rewarded video
    void VideoForDailyReward();
    void PostRewardedVideo(platform::AdShowResult result);
    void OpenPostRewardPanel();
    void ClosePostRewardPanel();

    void GetNextRewardTime();
    // Restarts the wait; the new moment is stored with the next credit, or by SaveNextRewardTime.
    void SetNextRewardTime();
    void SaveNextRewardTime();
    // The reward drawn (balls or bomb) credited once, in one commit with the restarted timer.
    void CreditReward();
    void FindObjects();
    // The panels close, the timer restarts and the cheating view shows.
    void OnClockTampered();

  private:
    [[maybe_unused]] int _timer = 2073600;  // kept for the scene; read by nothing
    engine::Ref<CannonController> _player;
    engine::Ref<engine::audio::AudioSource> _notificationSound;
    int tamperListener_ = 0;
    // The timer restarted since it was last stored.
    bool nextRewardTimeUnsaved_ = false;
    void addNextRewardTime(engine::storage::ProtectedStore::Changes& changes);
};

}  // namespace game
