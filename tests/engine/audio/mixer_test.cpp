// Mixer groups and exposed volume parameters, heard through voices that are already playing.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "AudioTest.h"

using namespace engine;
using namespace engine::audio;
using audiotest::AudioWorld;
using audiotest::LogCatcher;

namespace {
class Mixer : public AudioWorld {};
}  // namespace

// The voice starts before any volume is set, so each step must reach it while it plays. The
// expected gain is the source's volume times 10^(dB/20): at -6 dB that is 0.8 * 0.501, about
// 0.401.
TEST_F(Mixer, ParameterInDecibelsSetsThePlayingVoicesGainAtOnce) {
    auto& sfx = source("shot");
    sfx.setVolume(0.8f);
    sfx.play();
    auto& music = world.createObject("Music").addComponent<MusicPlayer>();

    struct Case {
        float db;
        float gain;
    };
    // The range is -80 to 0 dB. At -80 and below the gain is exactly 0, and 12 is held to 0 dB.
    // The -79.9 case gives 10^-3.995, about 1.0116e-4, which shows that just above the floor a
    // voice is faint but not cut.
    for (Case c : {Case{-6.f, 0.501f}, Case{-20.f, 0.1f}, Case{-80.f, 0.f}, Case{-200.f, 0.f}, Case{0.f, 1.f},
                   Case{12.f, 1.f}, Case{-79.9f, 1.0116e-4f}}) {
        ASSERT_TRUE(audio.mixer().setFloat("SoundsVolume", c.db));
        // The tolerance shrinks with the gain, so at -79.9 dB the expected 8.1e-5 still cannot be
        // mistaken for silence.
        EXPECT_NEAR(gainOf(sfx.voice()), 0.8f * c.gain, 1e-3f * c.gain + 1e-6f) << c.db << " dB";
        EXPECT_FLOAT_EQ(gainOf(music.voice()), 1.f) << "music follows the Sounds group at " << c.db;
        float back = 1.f;
        ASSERT_TRUE(audio.mixer().getFloat("SoundsVolume", back));
        EXPECT_FLOAT_EQ(back, std::clamp(c.db, -80.f, 0.f));
    }

    // Master sits above both groups.
    audio.mixer().setFloat("SoundsVolume", 0.f);
    audio.mixer().setGroupVolume("Master", -6.f);
    EXPECT_NEAR(gainOf(sfx.voice()), 0.8f * 0.501f, 1e-3f);
    EXPECT_NEAR(gainOf(music.voice()), 0.501f, 1e-3f);
    audio.mixer().setFloat("MusicVolume", -6.f);
    // Decibels of group and Master add up: -6 and -6 make -12 dB, or 0.501 * 0.501 = 0.251.
    EXPECT_NEAR(gainOf(music.voice()), 0.251f, 1e-3f);
    EXPECT_NEAR(audio.gain(music.voice()), 0.251f, 1e-3f);
}

TEST_F(Mixer, UnknownParameterOrNonNumberIsRefusedAndChangesNothing) {
    audio.mixer().setFloat("MusicVolume", -12.f);
    LogCatcher log;
    // A value no parameter can have, to show that a failed getFloat leaves its output argument
    // alone.
    float v = 42.f;
    EXPECT_FALSE(audio.mixer().setFloat("MusicVolum", 0.f));
    EXPECT_FALSE(audio.mixer().getFloat("MusicVolum", v));
    EXPECT_FLOAT_EQ(v, 42.f);
    EXPECT_FALSE(audio.mixer().setFloat("MusicVolume", std::nanf("")));
    EXPECT_FALSE(audio.mixer().setGroupVolume("Voices", 0.f));
    // One warning for each of the four refused calls above, the failed read included.
    EXPECT_EQ(log.count(LogLevel::Warning), 4u);
    EXPECT_TRUE(log.said("MusicVolum"));
    ASSERT_TRUE(audio.mixer().getFloat("MusicVolume", v));
    EXPECT_FLOAT_EQ(v, -12.f);
}

TEST_F(Mixer, ExposedNamesComeFromSceneData) {
    EXPECT_EQ(audio.mixer().exposed(), AudioMixer::defaultParameters());
    auto file = std::filesystem::temp_directory_path() / "tumbrelix-audio-mixer.json";
    std::ofstream(file) << R"({"objects": [{"name": "Audio", "components": [{"type": "MixerSettings",
        "parameters": [{"parameter": "Tunes", "group": "Music"},
                       {"parameter": "All", "group": "Master"}]}]}]})";
    world.loadScene(file.string());
    std::filesystem::remove(file);

    auto& music = world.createObject("Music").addComponent<MusicPlayer>();
    EXPECT_TRUE(audio.mixer().setFloat("Tunes", -80.f));
    EXPECT_FLOAT_EQ(gainOf(music.voice()), 0.f);
    EXPECT_TRUE(audio.mixer().setFloat("All", -80.f));
    LogCatcher log;
    EXPECT_FALSE(audio.mixer().setFloat("MusicVolume", 0.f));  // replaced, no longer exposed
    EXPECT_EQ(log.count(LogLevel::Warning), 1u);

    // A component made in code starts from the defaults.
    world.createObject("Defaults").addComponent<MixerSettings>();
    // Adding the component replaced the scene's names, so MusicVolume is known again. The two
    // refused expose calls below, one with an unknown group and one with an empty name, must leave
    // that list as it is.
    EXPECT_TRUE(audio.mixer().setFloat("MusicVolume", 0.f));
    EXPECT_FALSE(audio.mixer().expose("Voice", "Voices"));
    EXPECT_FALSE(audio.mixer().expose("", "Music"));
    EXPECT_EQ(audio.mixer().exposed(), AudioMixer::defaultParameters());
}
