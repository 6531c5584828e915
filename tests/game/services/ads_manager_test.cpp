// The rewarded video's routing on the real game scene: one listener for the whole process, each
// result to the stage's continue while a sub-level is in play and to the daily reward otherwise,
// and what each result does there.
#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/services/AdsSettings.h"
#include "game/services/gameAds.h"
#include "platform/pause/PauseManager.h"
#include "tests/game/services/ServicesFixture.h"

using namespace servicestest;

namespace {

// The credits of the daily reward, as the store holds them (absent keys read 0).
int credited(engine::storage::ProtectedStore& s) {
    return s.getInt("IAPBalls", 0) + s.getInt("IAPBomb", 0);
}

class Continue : public Services {
  protected:
    // Level 1 in play with every ball gone and the loss view up.
    void lose() {
        secure().setBool("FirstTimeBonus", false);
        start();
        canvas().Play();
        step();
        cannon().NumShoots = 0;
        stepSeconds(canvas().countdownWait + canvas().loseTimer + 0.5f);
        ASSERT_TRUE(visible(canvas().losePanel));
    }
    void pressContinue() {
        std::string error;
        ASSERT_TRUE(clickButton(obj("ContinueButton"), error)) << error;
    }
    engine::ui::Button& pauseButton() { return *obj("PauseButton").getComponent<engine::ui::Button>(); }
};

TEST_F(Services, OneManagerAfterAReloadAndTheResultGoesToTheNewScene) {
    start();
    AdsManager* kept = AdsManager::_instance.get();
    ASSERT_NE(kept, nullptr);
    world->reloadActiveScene();
    step(3);
    auto all = world->findObjectsOfType<AdsManager>(true);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0], kept);
    EXPECT_EQ(kept->_ButtonCan.get(), &canvas().gameObject());
    EXPECT_EQ(kept->_DailyReward.get(), &reward());

    DailyReward& r = reward();
    r.OpenRewardPanel();
    ads().forceNext(RewardedVideo::Forced::Finish);
    r.VideoForDailyReward();
    stepUntilNoVideo();
    EXPECT_TRUE(visible(r.postRewardPanel));
    EXPECT_FALSE(visible(r.RewardPanel));
    if (r.randomRewardValue == 1) {
        EXPECT_EQ(secure().getInt("IAPBomb", 0), 2);
        EXPECT_TRUE(r.postBombImg->gameObject().activeSelf());
    } else {
        EXPECT_EQ(secure().getInt("IAPBalls", 0), r.rndReward) << "credited once, on the new scene's reward";
        EXPECT_EQ(r.postRewardTEXT->text, "Bonus doubled: +" + std::to_string(r.rndReward) + " balls!");
    }
    // The post-reward panel's button collects the first helping too: twice the reward in all.
    stepSeconds(0.5f);
    std::string error;
    ASSERT_TRUE(clickButton(obj("PostRewardButton"), error)) << error;
    stepSeconds(0.5f);
    EXPECT_FALSE(visible(r.postRewardPanel));
    EXPECT_EQ(credited(secure()), r.randomRewardValue == 1 ? 3 : 2 * r.rndReward);
}

TEST_F(Services, AVideoAskedInTheMenuThatEndsInPlayGoesToTheStage) {
    secure().setBool("FirstTimeBonus", false);
    start();
    reward().OpenRewardPanel();
    reward().VideoForDailyReward();
    ASSERT_TRUE(ads().isShowing());
    canvas().Play();
    ads().close();
    stepUntilNoVideo();
    stepSeconds(canvas().messageTime + 0.5f);
    // A skipped video in play restarts the game (once it has said why): the scene's cannon again,
    // with the balls the scene gives it, and nothing from the video.
    EXPECT_EQ(int(cannon().NumShoots), 5) << "a skipped video in play restarts, it gives nothing";
    EXPECT_FALSE(ButtonCanvas::initialized);
    EXPECT_FALSE(visible(reward().RewardPanel)) << "the daily reward heard nothing";
    EXPECT_EQ(credited(secure()), 0);
}

TEST_F(Services, AFinishedVideoInPlayGivesTheCannonFiveBallsAndNoReward) {
    secure().setBool("FirstTimeBonus", false);
    start();
    reward().OpenRewardPanel();
    ads().forceNext(RewardedVideo::Forced::Finish);
    canvas().Play();
    const int balls = cannon().NumShoots;
    ASSERT_TRUE(AdsManager::ShowRewardedVideo());
    stepUntilNoVideo();
    EXPECT_EQ(int(cannon().NumShoots), balls + 5);
    EXPECT_FALSE(visible(reward().postRewardPanel));
    EXPECT_EQ(credited(secure()), 0);
}

TEST_F(Continue, AFinishedContinueAtNoBallsLeavesFiveAndTheCountdownStops) {
    lose();
    ads().forceNext(RewardedVideo::Forced::Finish);
    pressContinue();
    EXPECT_FALSE(pauseButton().interactable);
    EXPECT_TRUE(visible(canvas().hudPanel));
    stepUntilNoVideo(60);
    EXPECT_EQ(int(cannon().NumShoots), 5);
    EXPECT_TRUE(pauseButton().interactable);
    EXPECT_FALSE(visible(canvas().losePanel));
    EXPECT_TRUE(ButtonCanvas::initialized);
    // Calls to start the countdown that were still pending from before the loss keep coming for
    // a while; every frame with balls in the cannon sets the countdown back all the same.
    for (int i = 0; i < 150; ++i) {
        step();
        ASSERT_FALSE(canvas().timerPanel->activeSelf()) << "frame " << i;
        ASSERT_EQ(canvas().loseTimerLeft(), canvas().loseTimer) << "frame " << i;
    }
    // The continue goes on where it stopped: the next tap fires.
    tapSky();
    EXPECT_EQ(int(cannon().NumShoots), 4);
    // A sub-level cleared after a continue used all its own balls and one more: one star.
    for (engine::GameObject* b : std::vector<engine::GameObject*>(world->findAllWithTag("Obstacles")))
        b->setTag("Untagged");
    step();
    EXPECT_EQ(canvas().lastSubLevelStars(), 1);
}

// The window left and regained while the video plays pauses the game behind it: when the video
// ends the pause holds, with the time still and the sound lowered, until the player resumes.
TEST_F(Continue, AVideoWatchedWithTheWindowLeftEndsStillAndQuietBehindThePausePanel) {
    using platform::PauseManager;
    PauseManager::reset();
    lose();
    pressContinue();
    step(30);
    ASSERT_TRUE(ads().isShowing());
    world->setApplicationFocus(false);
    step(30);
    world->setApplicationFocus(true);
    step(30);
    stepUntilNoVideo();
    EXPECT_EQ(int(cannon().NumShoots), 5);
    EXPECT_TRUE(PauseManager::isPaused());
    EXPECT_TRUE(obj("PausePanel").getComponent<engine::ui::AnimatedView>()->isVisible());
    EXPECT_EQ(world->time().timeScale, 0.f) << "time runs behind the pause panel";
    auto& mixer = engine::audio::Engine::of(*world).mixer();
    EXPECT_EQ(mixer.groupVolume("Master"), PauseManager::kPausedMasterDb) << "the sound came back at full";
    PauseManager::setPaused(false);
    EXPECT_EQ(world->time().timeScale, 1.f);
    EXPECT_EQ(mixer.groupVolume("Master"), 0.f);
    PauseManager::reset();
}

// The player is told why nothing came of the video, and then the game goes back to the menu.
TEST_F(Continue, ASkippedFailedOrRefusedContinueSaysWhyThenRestarts) {
    const struct {
        const char* name;
        void (*prepare)(RewardedVideo&);
        const char* why;
    } cases[] = {
        {"skipped", [](RewardedVideo& a) { a.forceNext(RewardedVideo::Forced::Skip); }, "cut short"},
        {"failed", [](RewardedVideo& a) { a.forceNext(RewardedVideo::Forced::Fail); }, "could not be shown"},
        {"no video ready", [](RewardedVideo& a) { a.holdNotReady(true); }, "No video is ready"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lose();
        c.prepare(ads());
        pressContinue();
        stepUntilNoVideo(60);
        step(30);
        auto& message = obj("Canvas/AdMessage/Text");
        ASSERT_TRUE(message.activeInHierarchy()) << "nothing said why";
        EXPECT_NE(message.getComponent<engine::ui::Text>()->text.find(c.why), std::string::npos)
            << message.getComponent<engine::ui::Text>()->text;
        EXPECT_TRUE(visible(canvas().hudPanel)) << "the message stands over the stage, not the menu";
        EXPECT_FALSE(cannon().start_) << "the cannon fires while the message shows";
        EXPECT_FALSE(canvas().timerPanel->activeInHierarchy()) << "a countdown runs under the message";
        stepSeconds(canvas().messageTime);
        EXPECT_FALSE(obj("Canvas/AdMessage/Text").activeInHierarchy()) << "the reloaded scene still says it";
        EXPECT_FALSE(ButtonCanvas::initialized);
        EXPECT_TRUE(visible(canvas().menuPanel));
        EXPECT_FALSE(visible(canvas().losePanel));
        EXPECT_FALSE(canvas().currentPrefab) << "the scene was not reloaded";
        EXPECT_FALSE(cannon().start_);
        EXPECT_EQ(int(cannon().NumShoots), 5) << "the fresh cannon's own count, nothing added";
    }
}

TEST_F(Services, ASecondHelpingThatIsRefusedOrCutShortCreditsNothing) {
    const struct {
        const char* name;
        void (*prepare)(RewardedVideo&);
        bool rewardPanelBack;
    } cases[] = {
        {"no video ready", [](RewardedVideo& a) { a.holdNotReady(true); }, false},
        {"skipped", [](RewardedVideo& a) { a.forceNext(RewardedVideo::Forced::Skip); }, true},
        {"failed", [](RewardedVideo& a) { a.forceNext(RewardedVideo::Forced::Fail); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        secure().deleteKey("nextRewardTime");
        start();
        DailyReward& r = reward();
        r.OpenRewardPanel();
        step(30);
        c.prepare(ads());
        std::string error;
        ASSERT_TRUE(clickButton(obj("VideoButton"), error)) << error;
        stepUntilNoVideo(60);
        step(30);
        EXPECT_EQ(visible(r.RewardPanel), c.rewardPanelBack);
        EXPECT_FALSE(visible(r.postRewardPanel));
        EXPECT_EQ(credited(secure()), 0);
        EXPECT_FALSE(r.dailyRewardButton->interactable) << "the timer is not given back";
    }
}

TEST_F(Services, TheCannonIgnoresTapsWhileAVideoShows) {
    secure().setBool("FirstTimeBonus", false);
    start();
    canvas().Play();
    step();
    const int balls = cannon().NumShoots;
    ads().show();
    step();
    ASSERT_TRUE(ads().isShowing());
    tapSky();
    EXPECT_EQ(int(cannon().NumShoots), balls);
    ads().close();
    stepUntilNoVideo();
}

TEST_F(Services, GameAdsInitialisesTheServiceAndAsksForOneVideoOfItsOwn) {
    launch();  // nothing initialised the service
    auto& holder = world->createObject("Ads");
    auto& g = holder.addComponent<game::gameAds>();
    step();
    EXPECT_TRUE(ads().isInitialized());
    EXPECT_EQ(ads().gameId(), game::kAdsGameIdAndroid);
    EXPECT_FALSE(g.adStarted);
    stepSeconds(1.2f);  // loaded: it asks at once
    EXPECT_TRUE(g.adStarted);
    EXPECT_TRUE(ads().isShowing());
    stepUntilNoVideo();
    EXPECT_TRUE(g.adCompleted);
    stepSeconds(2.f);  // ready again, and it asks no more
    EXPECT_FALSE(ads().isShowing());
    // Its result is routed like any other: in the menu it pays out a second helping nobody asked
    // for, which is why the game's scene does not carry it.
    EXPECT_TRUE(visible(reward().postRewardPanel));
}

}  // namespace
