// A recording played back beside the session: the session is parked whole and comes back as it
// was left, and the playback runs the recorded run again at its speed.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/app/App.h"
#include "engine/app/Console.h"
#include "engine/app/Recording.h"
#include "engine/app/RunTape.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/storage/Stores.h"

using namespace engine;

namespace {

// Notes the frames in which the pointer went down, with a draw from the random source for each.
class TapCounter : public Component {
    TUMBRELIX_COMPONENT(TapCounter)
  public:
    std::vector<long> downs;
    std::vector<uint64_t> draws;
    void update() override {
        if (input::current().pointerDown()) {
            downs.push_back(long(world().time().frameCount));
            draws.push_back(random::next());
        }
    }
};
TUMBRELIX_DESCRIBE(TapCounter) {}
[[maybe_unused]] const bool g_registered = (TapCounter::staticType(), true);

class Playback : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("tumbrelix-playback-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        assets::setRoot(std::filesystem::path(TUMBRELIX_TEST_DATA) / "data");
        app::Options o;
        o.headless = true;
        o.dataDir = dir;
        o.seed = 7;
        app = std::make_unique<app::App>(o);
        ASSERT_EQ(app->start("playback"), 0);
        std::string error;
        ASSERT_TRUE(app->tape().startRecording({}, app->seed(), error)) << error;
    }
    void TearDown() override {
        app.reset();
        std::filesystem::remove_all(dir);
    }
    void script(const std::string& text) {
        std::istringstream in(text);
        ASSERT_EQ(app->console().run(in, "test.script"), 0);
    }
    // The session's run so far, as the game keeps a won run.
    app::Recording runSoFar() {
        app::Recording rec = app->tape().recorded();
        rec.frames = app->tape().frame();
        rec.digest = app->tape().digest().value();
        return rec;
    }
    static TapCounter& counterIn(World& w) { return *w.find("Watcher")->getComponent<TapCounter>(); }
    std::filesystem::path dir;
    std::unique_ptr<app::App> app;
};

TEST_F(Playback, TheRunPlaysAgainAtItsSpeedAndTheSessionComesBackAsItWasLeft) {
    script("set pref:Coins 3\nframes 3\ntap 100 200\nframes 12\n");
    app::Recording rec = runSoFar();
    World& session = app->world();
    const std::vector<long> sessionDowns = counterIn(session).downs;
    const std::vector<uint64_t> sessionDraws = counterIn(session).draws;
    ASSERT_EQ(sessionDowns.size(), 1u);
    const std::string random = random::state();
    const auto stored = app->stores().plain().entries();

    app::PlaybackOptions o;
    o.fromFrame = 4;
    o.speed = 2;
    o.scratch = dir / "playback";
    std::string error;
    ASSERT_TRUE(app->startPlayback(rec, o, error)) << error;
    // Asked between frames, it starts after the next one: a button asks in the middle of one.
    app->step();
    ASSERT_TRUE(app->playingBack());
    const long frames = app->framesRun();
    const double time = session.time().unscaledTime;
    app->step();
    EXPECT_NE(&app->world(), &session);
    EXPECT_EQ(&World::current(), &app->world());
    EXPECT_EQ(app->stores().dataDir(), o.scratch);
    EXPECT_EQ(app->playbackFrame(), 6u);  // the frames before fromFrame at once, then two a frame
    // A live tap is held back from the played-back run.
    app->input().pointerPress({5, 5});
    app->input().pointerRelease({5, 5});
    TapCounter* played = &counterIn(app->world());
    std::vector<long> playedDowns;
    std::vector<uint64_t> playedDraws;
    for (int i = 0; i < 20 && app->playingBack(); ++i) {
        playedDowns = played->downs;
        playedDraws = played->draws;
        app->step();
    }
    EXPECT_FALSE(app->playingBack());
    // The run's tap, in its frame, with its draw from the random source, and no other.
    EXPECT_EQ(playedDowns, sessionDowns);
    EXPECT_EQ(playedDraws, sessionDraws);

    EXPECT_EQ(&app->world(), &session);
    EXPECT_EQ(&World::current(), &session);
    EXPECT_EQ(app->framesRun(), frames);
    EXPECT_EQ(session.time().unscaledTime, time);
    EXPECT_EQ(counterIn(session).downs, sessionDowns);
    EXPECT_EQ(random::state(), random);
    EXPECT_EQ(app->stores().dataDir(), dir);
    EXPECT_EQ(app->stores().plain().entries(), stored);
    EXPECT_FALSE(std::filesystem::exists(o.scratch));
    // The session's recording goes on where it was: the next tap is kept at the next frame.
    const size_t events = app->tape().recorded().events.size();
    script("tap 50 60\n");
    ASSERT_GT(app->tape().recorded().events.size(), events);
    EXPECT_EQ(app->tape().recorded().events[events].frame, uint32_t(frames));
}

// Skipped, the playback has drawn other numbers than the session's run did by then: the session
// draws on from where it was.
TEST_F(Playback, SkippedItEndsAfterTheFrameAndTheSessionDrawsOnAsItWould) {
    script("frames 3\ntap 100 200\nframes 40\n");
    const std::string random = random::state();
    app::PlaybackOptions o;
    o.scratch = dir / "playback";
    std::string error;
    ASSERT_TRUE(app->startPlayback(runSoFar(), o, error)) << error;
    app->step();
    app->step();
    ASSERT_TRUE(app->playingBack());
    const uint32_t at = app->playbackFrame();
    app->stopPlayback();
    EXPECT_TRUE(app->playingBack());
    app->step();
    EXPECT_FALSE(app->playingBack());
    EXPECT_LT(at, 44u);
    EXPECT_EQ(random::state(), random);
}

// The game's own recording of the session (its best runs) keeps inputs only; one a tool or a
// script asks for before the first frame takes it over and keeps the checks a replay parts by.
TEST_F(Playback, ARecordingTheGameKeepsForItselfKeepsInputsOnly) {
    app->tape().keepInputsOnly();
    script("frames 30\n");
    EXPECT_TRUE(app->tape().recorded().checks.empty());

    app.reset();
    app::Options o;
    o.headless = true;
    o.dataDir = dir;
    app = std::make_unique<app::App>(o);
    ASSERT_EQ(app->start("playback"), 0);
    std::string error;
    ASSERT_TRUE(app->tape().startRecording({}, app->seed(), error));
    app->tape().keepInputsOnly();
    ASSERT_TRUE(app->tape().startRecording({}, app->seed(), error));
    script("frames 30\n");
    EXPECT_EQ(app->tape().recorded().checks.size(), 30u / app::Recording::kCheckEvery);
}

TEST_F(Playback, ARunItCannotPlayIsRefusedAndTheSessionGoesOn) {
    script("frames 3\n");
    app::PlaybackOptions o;
    o.scratch = dir / "playback";
    struct Case {
        const char* what;
        std::function<void(app::Recording&)> spoil;
        const char* error;
    };
    const Case cases[] = {
        {"another version", [](app::Recording& r) { r.version = "0.0.old"; }, "version 0.0.old"},
        {"no frames", [](app::Recording& r) { r.frames = 0; }, "empty"},
    };
    for (const auto& c : cases) {
        app::Recording rec = runSoFar();
        c.spoil(rec);
        std::string error;
        EXPECT_FALSE(app->startPlayback(rec, o, error)) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        EXPECT_FALSE(app->playingBack()) << c.what;
    }
    std::string error;
    ASSERT_TRUE(app->startPlayback(runSoFar(), o, error));
    EXPECT_FALSE(app->startPlayback(runSoFar(), o, error));
    EXPECT_EQ(error, "a playback is already running");
}

}  // namespace
