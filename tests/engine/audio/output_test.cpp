// Opening the sound output: the null output when asked or when no device opens, and the SDL_mixer
// output on SDL's dummy driver (which needs no sound hardware).
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "AudioTest.h"

using namespace engine;
using namespace engine::audio;
using audiotest::LogCatcher;

namespace {

// Sets SDL's audio driver for one test and puts back what was there.
class AudioDriver {
  public:
    explicit AudioDriver(const char* driver) {
        if (const char* old = std::getenv("SDL_AUDIODRIVER")) old_ = old;
        setenv("SDL_AUDIODRIVER", driver, 1);
    }
    ~AudioDriver() {
        if (old_)
            setenv("SDL_AUDIODRIVER", old_->c_str(), 1);
        else
            unsetenv("SDL_AUDIODRIVER");
    }

  private:
    std::optional<std::string> old_;
};

}  // namespace

TEST(Output, HeadlessIsTheNullOutputWithoutALogLine) {
    LogCatcher log;
    auto b = Engine::openBackend(false);
    EXPECT_EQ(b->name(), "null");
    EXPECT_FALSE(b->audible());
    EXPECT_TRUE(log.lines.empty());
}

TEST(Output, ADeviceThatWillNotOpenFallsBackToNullWithOneInfoLine) {
    AudioDriver driver("no-such-driver");
    LogCatcher log;
    auto b = Engine::openBackend(true);
    EXPECT_EQ(b->name(), "null");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].first, LogLevel::Info);

    // The game goes on: sources play into the null output.
    World world;
    auto& audio = Engine::of(world, std::move(b));
    auto& s = world.createObject().addComponent<AudioSource>();
    s.clip = "shot";
    s.play();
    EXPECT_TRUE(s.isPlaying());
    EXPECT_EQ(audio.nullBackend()->countPlaying("shot"), 1u);
}

TEST(Output, SdlMixerStartsStopsAndSetsGains) {
    AudioDriver driver("dummy");
    auto b = Engine::openBackend(true);
    if (b->name() != "SDL_mixer") GTEST_SKIP() << "SDL has no dummy audio driver here";
    EXPECT_TRUE(b->audible());
    {
        // One device per process: a second open falls back instead of fighting over it.
        LogCatcher log;
        EXPECT_EQ(Engine::openBackend(true)->name(), "null");
        EXPECT_EQ(log.count(LogLevel::Info), 1u);
    }
    World world;
    auto& audio = Engine::of(world, std::move(b));
    VoiceId loop = audio.play("music", {0.5f, true, "Music"});
    VoiceId mono = audio.play("blast");  // mono, converted to the device's stereo
    EXPECT_TRUE(audio.isPlaying(loop));
    EXPECT_TRUE(audio.isPlaying(mono));
    audio.mixer().setFloat("MusicVolume", -80.f);
    audio.setVolume(mono, 0.2f);
    EXPECT_TRUE(audio.isPlaying(loop));  // muted, still running
    audio.stop(loop);
    EXPECT_FALSE(audio.isPlaying(loop));
    EXPECT_TRUE(audio.isPlaying(mono));

    // Every voice the engine allows finds a channel, even with cut voices still fading out.
    for (size_t i = 0; i < Engine::kMaxVoices * 2; ++i) EXPECT_NE(audio.play("hit"), 0u);
    EXPECT_EQ(audio.voiceCount(), Engine::kMaxVoices);
    audio.stopAll();
    EXPECT_EQ(audio.voiceCount(), 0u);
}

TEST(Output, TheDeviceCanBeOpenedAgainAfterItIsClosed) {
    AudioDriver driver("dummy");
    auto first = Engine::openBackend(true);
    if (first->name() != "SDL_mixer") GTEST_SKIP() << "SDL has no dummy audio driver here";
    first.reset();
    EXPECT_EQ(Engine::openBackend(true)->name(), "SDL_mixer");
}
