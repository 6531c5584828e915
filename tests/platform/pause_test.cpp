// The pause manager on a world with the null audio output: the clock, the sound effects, the
// music and the pause event, and the window going to the background.
#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Engine.h"
#include "engine/audio/MusicPlayer.h"
#include "engine/core/World.h"
#include "platform/pause/FocusWatch.h"
#include "platform/pause/PauseManager.h"

using namespace engine;
using platform::PauseManager;

namespace {

// A second of silence, made here: the platform's tests read no sound files.
bool addClip(const char* name) {
    return audio::ClipRegistry::global().add(audio::AudioClip{name, 1, 8000, std::vector<int16_t>(8000, 1)});
}

class Pause : public ::testing::Test {
  protected:
    void SetUp() override { PauseManager::reset(); }
    void TearDown() override { PauseManager::reset(); }

    bool clips_ = addClip("pauseTestLoop");
    World world;
    audio::Engine& audio = audio::Engine::of(world);
    audio::AudioSource& sfx = [this]() -> audio::AudioSource& {
        auto& s = world.createObject("Sfx").addComponent<audio::AudioSource>();
        s.clip = "pauseTestLoop";
        s.loop = true;
        return s;
    }();
    audio::MusicPlayer& music = [this]() -> audio::MusicPlayer& {
        auto& m = world.createObject("Music").addComponent<audio::MusicPlayer>();
        m.clip = "pauseTestLoop";
        m.play();
        return m;
    }();

    float masterDb() const { return audio.mixer().groupVolume("Master"); }
};

}  // namespace

TEST_F(Pause, PausedTheClockStandsTheSoundsWaitAndTheMusicPlaysOnQuieter) {
    sfx.play();
    ASSERT_TRUE(sfx.isPlaying());
    ASSERT_TRUE(music.isPlaying());
    std::vector<bool> heard;
    int id = PauseManager::subscribe([&](bool paused) { heard.push_back(paused); });

    PauseManager::setPaused(true);
    EXPECT_TRUE(PauseManager::isPaused());
    EXPECT_EQ(world.time().timeScale, 0.f);
    EXPECT_TRUE(audio.isHeld(sfx.voice()));
    EXPECT_FALSE(audio.isHeld(music.voice()));
    EXPECT_FLOAT_EQ(masterDb(), PauseManager::kPausedMasterDb);
    const double before = world.time().time;
    world.frame(0.5f);
    EXPECT_EQ(world.time().time, before);

    PauseManager::setPaused(true);  // no change, no event
    PauseManager::togglePause();
    EXPECT_FALSE(PauseManager::isPaused());
    EXPECT_EQ(world.time().timeScale, 1.f);
    EXPECT_FALSE(audio.isHeld(sfx.voice()));
    EXPECT_FLOAT_EQ(masterDb(), 0.f);
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));

    PauseManager::unsubscribe(id);
    PauseManager::setPaused(true);
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(Pause, AListenerMayUnsubscribeAnotherWhileBeingTold) {
    int second = 0, calls = 0;
    PauseManager::subscribe([&](bool) {
        ++calls;
        PauseManager::unsubscribe(second);
    });
    second = PauseManager::subscribe([&](bool) { ADD_FAILURE() << "taken off before its turn"; });
    PauseManager::setPaused(true);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(PauseManager::listenerCount(), 1u);
}

TEST_F(Pause, TheBackgroundHoldsEveryVoiceAndGivesBackOnlyWhatThePauseAllows) {
    world.createObject("Watch").addComponent<platform::FocusWatch>();
    sfx.play();
    world.frame(0.02f);
    world.setApplicationFocus(false);
    EXPECT_FALSE(PauseManager::isFocused());
    EXPECT_TRUE(audio.isHeld(music.voice()));
    EXPECT_TRUE(audio.isHeld(sfx.voice()));
    EXPECT_FALSE(PauseManager::isPaused()) << "the platform alone never pauses the game";

    world.setApplicationFocus(true);
    EXPECT_FALSE(audio.isHeld(music.voice()));
    EXPECT_FALSE(audio.isHeld(sfx.voice()));

    // Paused while away: back in front, the music plays on and the sounds keep waiting.
    world.setApplicationFocus(false);
    PauseManager::setPaused(true);
    world.setApplicationFocus(true);
    EXPECT_FALSE(audio.isHeld(music.voice()));
    EXPECT_TRUE(audio.isHeld(sfx.voice()));
}

// A run played back beside the session pauses on its own: the session's listeners hear none of
// it, its status comes back, and a playback's listener leaving late takes no session listener off.
TEST_F(Pause, SetAsideTheSessionHearsNothingOfAPlaybacksPauseAndComesBackAsItWas) {
    PauseManager::setPaused(true);
    int sessionHeard = 0;
    const int session = PauseManager::subscribe([&](bool) { ++sessionHeard; });

    PauseManager::keepAside();
    EXPECT_FALSE(PauseManager::isPaused());
    EXPECT_EQ(world.time().timeScale, 1.f);
    int playbackHeard = 0;
    const int playback = PauseManager::subscribe([&](bool) { ++playbackHeard; });
    EXPECT_NE(playback, session);
    PauseManager::setPaused(true);
    PauseManager::setPaused(false);
    EXPECT_EQ(playbackHeard, 2);
    EXPECT_EQ(sessionHeard, 0);

    PauseManager::bringBack();
    EXPECT_TRUE(PauseManager::isPaused());
    EXPECT_EQ(world.time().timeScale, 0.f);
    PauseManager::unsubscribe(playback);
    EXPECT_EQ(PauseManager::listenerCount(), 1u);
    PauseManager::setPaused(false);
    EXPECT_EQ(sessionHeard, 1);
    EXPECT_EQ(playbackHeard, 2);
}
