// The rewarded-video service in test mode, driven by frames of a headless world.
#include <gtest/gtest.h>

#include "engine/audio/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "platform/ads/RewardedVideo.h"
#include "platform/ads/TestVideoOverlay.h"
#include "platform/clock/ClockTamperWatch.h"
#include "platform/pause/PauseManager.h"

using namespace platform;

namespace {

// One fixed step for the whole test: time advances only as frames are run, so 1.1 s of video time
// is 66 frames and nothing waits on a real clock.
constexpr float kFrame = 1.f / 60.f;

// Writes down every report, in order, as one line each.
struct Recorder : AdsListener {
    std::vector<std::string> heard;
    void onAdReady(const std::string& p) override { heard.push_back("ready " + p); }
    void onAdStarted(const std::string& p) override { heard.push_back("started " + p); }
    void onAdFinished(const std::string& p, AdShowResult r) override {
        heard.push_back("finished " + p + " " + toString(r));
    }
    void onAdError(const std::string&) override { heard.push_back("error"); }
};

// A listener that is a scene object's component: it may be destroyed while the service lives on.
struct ListeningComponent : engine::Component, AdsListener {
    TUMBRELIX_COMPONENT(ListeningComponent)
  public:
    // Shared by all instances, so a new component does not start it at zero; a test must clear it
    // before the part it measures.
    static inline int reports = 0;  // outlives the component
    void onAdStarted(const std::string&) override { ++reports; }
    void onAdFinished(const std::string&, AdShowResult) override { ++reports; }
    void onAdError(const std::string&) override { ++reports; }
};
TUMBRELIX_DESCRIBE(ListeningComponent) {}

struct AdsFixture : ::testing::Test {
    engine::World world;
    // Must stay below world: members are initialised in declaration order, and this initialiser
    // uses the world.
    RewardedVideo& ads = RewardedVideo::of(world);
    Recorder listener;

    void SetUp() override {
        // The pause state is static and outlasts a fixture, so it is cleared on both sides of a
        // test; otherwise a pause set in one would carry into the next.
        PauseManager::reset();
        ads.setListener(&listener);
    }
    void TearDown() override { PauseManager::reset(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(kFrame);
    }
    // The added half rounds to the nearest frame. Plain truncation would lose one: kFrame as a
    // float is slightly more than 1/60, so 0.7 s divides to just under 42 and would run 41 frames.
    void seconds(double s) { frames(int(s / kFrame + 0.5)); }
    // Initialised, loaded, and the ready report heard.
    void ready() {
        ads.initialize("1234567", true);
        seconds(1.1);
        // A failed assertion here leaves only this helper; the calling test still runs on.
        ASSERT_TRUE(ads.isReady());
        listener.heard.clear();
    }
    engine::GameObject* overlay() { return world.find(TestVideoOverlay::kObjectName); }
    // Hands over the reports and leaves the list empty, so each call returns just what came since
    // the last one. Called as a bare statement, it discards them.
    std::vector<std::string> heard() { return std::exchange(listener.heard, {}); }
};

}  // namespace

TEST_F(AdsFixture, AVideoLoadsShowsOverAPausedGameAndEndsFinished) {
    world.setTimeScale(0.f);  // the service runs on real time, paused game or not
    ads.initialize("1234567", true);
    // 54 frames here and 12 more below put the checks at 0.9 s and 1.1 s, on either side of the
    // one-second load.
    seconds(0.9);
    EXPECT_FALSE(ads.isReady());
    seconds(0.2);
    EXPECT_TRUE(ads.isReady());
    EXPECT_EQ(heard(), std::vector<std::string>{"ready rewardedVideo"});

    world.setTimeScale(1.f);
    int callbackResults = 0;
    ads.show(RewardedVideo::kPlacement,
             [&](AdShowResult r) { callbackResults += r == AdShowResult::Finished; });
    EXPECT_TRUE(heard().empty()) << "reports wait for the frame boundary";
    // The pause and the overlay take effect inside show() itself, before any frame; only the
    // reports are deferred.
    EXPECT_EQ(world.time().timeScale, 0.f);
    ASSERT_NE(overlay(), nullptr);
    EXPECT_NE(world.find(TestVideoOverlay::kCloseButtonName), nullptr);
    frames(1);
    EXPECT_EQ(heard(), std::vector<std::string>{"started rewardedVideo"});
    EXPECT_FALSE(ads.isReady());

    const double gameTime = world.time().time;
    // With the frame above this is 121 frames, about 2.02 s, so progress near one half means a
    // showing of about four seconds. The 126 frames that follow pass its end.
    seconds(2.0);
    EXPECT_NEAR(ads.progress(), 0.5f, 0.02f);
    EXPECT_EQ(world.time().time, gameTime) << "the game's clock stands still";
    seconds(2.1);
    EXPECT_EQ(heard(), std::vector<std::string>{"finished rewardedVideo Finished"});
    EXPECT_EQ(callbackResults, 1);
    EXPECT_EQ(world.time().timeScale, 1.f);
    EXPECT_FALSE(ads.isShowing());
    frames(1);
    EXPECT_EQ(overlay(), nullptr);

    // The next video loads in a second from the end of the showing, as the first one did.
    seconds(0.7);
    // The showing ended a few frames before its checks, so about 0.83 s of loading has gone by
    // here; 18 more frames take it past the full second.
    EXPECT_FALSE(ads.isReady());
    seconds(0.3);
    EXPECT_EQ(heard(), std::vector<std::string>{"ready rewardedVideo"});
}

TEST_F(AdsFixture, TheCloseButtonSkipsAndTheSoundComesBack) {
    auto& mixer = engine::audio::Engine::of(world).mixer();
    ready();
    ads.show();
    frames(30);
    EXPECT_EQ(mixer.groupVolume("Master"), engine::audio::AudioMixer::kSilenceDb);
    auto* close = world.find(TestVideoOverlay::kCloseButtonName);
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(close->getComponent<engine::ui::Button>()->press());
    frames(1);
    // Nothing has emptied the list since ready(), so it holds the whole showing in order, from the
    // start report to the skip.
    EXPECT_EQ(heard(), (std::vector<std::string>{"started rewardedVideo", "finished rewardedVideo Skipped"}));
    EXPECT_EQ(mixer.groupVolume("Master"), 0.f);
    EXPECT_EQ(world.time().timeScale, 1.f);
}

// The game may be paused while a video shows (the window left and come back): when the video
// ends, the pause then in force holds, still and quiet; a game that plays on gets its time and
// sound back.
TEST_F(AdsFixture, AVideoEndsOnThePauseStatusThenInForce) {
    auto& mixer = engine::audio::Engine::of(world).mixer();
    for (bool pausedMeanwhile : {true, false}) {
        // SetUp runs once per test, not per pass: without this the pause left by the first pass
        // would still hold when the second showing begins.
        PauseManager::reset();
        ready();
        ads.show();
        frames(30);
        PauseManager::setPaused(pausedMeanwhile);
        PauseManager::setFocused(false);
        frames(30);
        PauseManager::setFocused(true);
        frames(30);
        ASSERT_TRUE(ads.isShowing());
        // 4.5 s is longer than a whole showing, so the video ends here however much of the 90
        // frames before counted towards it.
        seconds(4.5);
        ASSERT_FALSE(ads.isShowing());
        EXPECT_EQ(world.time().timeScale, pausedMeanwhile ? 0.f : 1.f) << pausedMeanwhile;
        EXPECT_EQ(mixer.groupVolume("Master"), pausedMeanwhile ? PauseManager::kPausedMasterDb : 0.f)
            << pausedMeanwhile;
        seconds(1.5);  // the next video loads
    }
}

TEST_F(AdsFixture, RequestsThatCannotShowFailAfterAnError) {
    // A refused show() still owes its caller a result, so two reports are expected each time, the
    // error first. A bad initialize() below gives the error alone, since no showing was asked for.
    const std::vector<std::string> failed{"error", "finished rewardedVideo Failed"};
    ads.show();
    frames(1);
    EXPECT_EQ(heard(), failed) << "not initialised";

    ads.initialize("not a number", true);
    frames(1);
    EXPECT_EQ(heard(), std::vector<std::string>{"error"});
    EXPECT_FALSE(ads.isInitialized());

    ads.initialize("1234567", false);  // test mode anyway: there is no other here
    EXPECT_TRUE(ads.testMode());
    ads.show();
    frames(1);
    EXPECT_EQ(heard(), failed) << "still loading";

    seconds(1.1);
    // Drops the ready report of the load that just ended, so the next comparison sees only the
    // refused request.
    heard();
    // The refusal names the placement that was asked for, not the one the service knows.
    ads.show("interstitial");
    frames(1);
    EXPECT_EQ(heard(), (std::vector<std::string>{"error", "finished interstitial Failed"}));

    ads.forceNext(RewardedVideo::Forced::Fail);
    ads.show();
    frames(1);
    EXPECT_EQ(heard(), failed) << "forced";
    EXPECT_TRUE(ads.isReady()) << "a forced failure leaves the video loaded";

    ads.holdNotReady(true);
    EXPECT_FALSE(ads.isReady());
    ads.show();
    frames(1);
    EXPECT_EQ(heard(), failed) << "held not ready";
    // Lifting the hold brings a ready report within one frame, too soon for a fresh one-second
    // load: the video stayed loaded behind the hold.
    ads.holdNotReady(false);
    frames(1);
    EXPECT_EQ(heard(), std::vector<std::string>{"ready rewardedVideo"});

    // Both requests come before a frame boundary, so their reports arrive together in request
    // order. The refused second one must not end the first.
    ads.show();
    ads.show();
    frames(1);
    EXPECT_EQ(heard(),
              (std::vector<std::string>{"started rewardedVideo", "error", "finished rewardedVideo Failed"}))
        << "one at a time";
    EXPECT_TRUE(ads.isShowing());
}

TEST_F(AdsFixture, ForcedOutcomesEndTheNextShowingAtOnce) {
    for (auto [forced, result] : {std::pair{RewardedVideo::Forced::Finish, "Finished"},
                                  std::pair{RewardedVideo::Forced::Skip, "Skipped"}}) {
        ready();
        ads.forceNext(forced);
        ads.show();
        frames(1);
        EXPECT_EQ(heard(), (std::vector<std::string>{"started rewardedVideo",
                                                     std::string("finished rewardedVideo ") + result}));
        // A forced outcome is spent by one showing, so it has to be set again before each.
        EXPECT_EQ(ads.forced(), RewardedVideo::Forced::None);
        EXPECT_EQ(world.time().timeScale, 1.f);
        frames(1);
    }
}

TEST_F(AdsFixture, AShowingSurvivesASceneLoadAndAGoneListenerHearsNothing) {
    engine::assets::setRoot(std::filesystem::path(TUMBRELIX_TEST_DATA) / "data");
    world.loadScene("stage");
    auto& component = world.find("Stage")->addComponent<ListeningComponent>();
    ads.setListener(&component);
    ready();
    ListeningComponent::reports = 0;
    ads.show();
    int owned = 0;
    // This refusal leaves a report and a callback waiting for the frame boundary. The scene load
    // below destroys their receiver first, so both must be dropped rather than delivered to a dead
    // object.
    ads.show(
        RewardedVideo::kPlacement, [&](AdShowResult) { ++owned; }, &component);  // fails: one shows
    world.loadScene("stage");  // the listener and the callback's owner go with the old scene
    frames(1);
    ASSERT_NE(overlay(), nullptr);
    EXPECT_TRUE(ads.isShowing());
    ads.close();
    frames(1);
    EXPECT_EQ(owned, 0);
    EXPECT_EQ(ListeningComponent::reports, 0);
    // Read from the service itself, as no listener is left to hear the result of close().
    EXPECT_EQ(ads.lastResult(), AdShowResult::Skipped);
    EXPECT_EQ(world.time().timeScale, 1.f);
}
