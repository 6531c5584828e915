// Sources and music on the null output: voices per source, one-shots, clip ends, scene data.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "AudioTest.h"
#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"

using namespace engine;
using namespace engine::audio;
using audiotest::AudioWorld;
using audiotest::LogCatcher;

namespace {

class Sources : public AudioWorld {};

std::filesystem::path writeScene(const std::string& label, const std::string& text) {
    // The label keeps the files of one test apart. The stream is a temporary that closes at the
    // end of its statement, so the file is complete when the path is returned.
    auto file = std::filesystem::temp_directory_path() / ("tumbrelix-audio-" + label + ".json");
    std::ofstream(file) << text;
    return file;
}

}  // namespace

// A world has one audio system and keeps its output: asking again hands back the same one.
TEST_F(AudioWorld, OfFindsTheWorldsEngineAndKeepsItsOutput) {
    LogCatcher log;
    EXPECT_EQ(&Engine::of(world), &audio);
    // An output offered to a world that already has one is turned down with a log line. Swapping
    // it in would leave the fixture's out reference pointing at the old output.
    EXPECT_EQ(&Engine::of(world, std::make_unique<NullBackend>()), &audio);
    EXPECT_EQ(audio.nullBackend(), &out);
    EXPECT_TRUE(log.said("already has its output"));
}

TEST_F(Sources, PlayCutsTheSourcesLastVoice) {
    auto& s = source("blast");
    s.play();
    VoiceId first = s.voice();
    ASSERT_TRUE(s.isPlaying());
    s.play();
    // A replacement voice gets a new id, so the old id can still be asked about and reports that
    // it has ended. The started count of 2 shows that the second play was a fresh start.
    EXPECT_NE(s.voice(), first);
    EXPECT_FALSE(audio.isPlaying(first));
    EXPECT_EQ(out.countPlaying("blast"), 1u);
    EXPECT_EQ(out.startedCount(), 2u);

    // Another clip on the same source still takes the place of the old one.
    s.clip = "shot";
    s.play();
    EXPECT_EQ(out.countPlaying("blast"), 0u);
    EXPECT_EQ(out.countPlaying("shot"), 1u);

    // Two sources are two voices.
    auto& other = source("shot");
    other.play();
    EXPECT_EQ(out.countPlaying("shot"), 2u);
    // Voices are listed in the order they started, each with the handle of the source that owns
    // it.
    auto voices = audio.voices();
    ASSERT_EQ(voices.size(), 2u);
    EXPECT_EQ(voices[0].owner, s.handle());
    EXPECT_EQ(voices[1].owner, other.handle());
}

TEST_F(Sources, OneShotsOverlapEachOtherAndTheMainVoice) {
    auto& s = source("music");
    s.loop = true;
    s.setVolume(0.5f);
    s.play();
    s.playOneShot("hit");
    s.playOneShot("hit", 0.5f);
    EXPECT_EQ(out.countPlaying("hit"), 2u);
    EXPECT_EQ(out.countPlaying("music"), 1u);
    std::vector<float> hitGains;
    for (auto& v : out.voices())
        if (v.clip == "hit") hitGains.push_back(v.gain);
    // A one-shot's gain is its own scale times the source's volume: 1 * 0.5 = 0.5 and 0.5 * 0.5 =
    // 0.25.
    EXPECT_EQ(hitGains, (std::vector<float>{0.5f, 0.25f}));

    // Playing again cuts only the main voice; stop() silences everything of the source.
    s.play();
    EXPECT_EQ(out.countPlaying("hit"), 2u);
    EXPECT_EQ(out.countPlaying("music"), 1u);
    s.stop();
    EXPECT_TRUE(out.voices().empty());
    EXPECT_FALSE(s.isPlaying());

    LogCatcher log;
    s.playOneShot("nothing-by-this-name");
    s.playOneShot("nothing-by-this-name");  // said once, not every time
    // A clip without samples is refused even when handed over directly, bypassing the registry.
    // The result 0 means no voice was started.
    EXPECT_EQ(audio.play(std::make_shared<const AudioClip>(AudioClip{"broken", 1, 44100, {}})), 0u);
    EXPECT_TRUE(out.voices().empty());
    // Two warnings for three failed calls: one for the missing name, however often it is asked
    // for, and one for the broken clip.
    EXPECT_EQ(log.count(LogLevel::Warning), 2u);
    EXPECT_TRUE(log.said("nothing-by-this-name"));
    EXPECT_TRUE(log.said("'broken' cannot play"));
}

TEST_F(Sources, OneShotsEndWithTheirClipAndLoopsGoOn) {
    auto& s = source("music");
    s.loop = true;
    s.play();
    s.playOneShot("hit");  // about 0.3 s
    world.frame(0.1f);
    EXPECT_EQ(out.countPlaying("hit"), 1u);
    // Brings the total to 0.4 s, past the end of the hit.
    world.frame(0.3f);
    EXPECT_EQ(out.countPlaying("hit"), 0u);
    for (int i = 0; i < 40; ++i) world.frame(1.f);  // more than twice the music's length
    EXPECT_TRUE(s.isPlaying());

    s.loop = false;
    s.clip = "shot";
    s.play();
    // Longer than the shot clip, so with loop off the voice runs out by itself and leaves the
    // engine's list.
    world.frame(2.f);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(audio.voiceCount(), 0u);
}

TEST_F(Sources, TooManyVoicesEndTheOldestOneShot) {
    auto& music = source("music");
    music.loop = true;
    music.play();
    auto& s = source("hit");
    // Together with the music this asks for six voices more than the limit, so six one-shots are
    // ended early. The music is the oldest voice of all, and would be the first to go if age alone
    // decided.
    for (size_t i = 0; i < Engine::kMaxVoices + 5; ++i) s.playOneShot("hit");
    EXPECT_EQ(audio.voiceCount(), Engine::kMaxVoices);
    EXPECT_TRUE(music.isPlaying());  // loops are not taken
}

TEST_F(Sources, VolumeAndOutputFollowOnAPlayingVoice) {
    auto& s = source("shot");
    s.play();
    s.setVolume(0.25f);
    EXPECT_FLOAT_EQ(gainOf(s.voice()), 0.25f);
    s.setVolume(7.f);  // kept within 0..1
    EXPECT_FLOAT_EQ(gainOf(s.voice()), 1.f);
    {
        LogCatcher log;
        // NaN cannot be brought into 0..1 by clamping, so it is refused with a warning and the
        // last good volume stays.
        s.setVolume(std::nanf(""));
        EXPECT_FLOAT_EQ(s.volume(), 1.f);
        EXPECT_EQ(log.count(LogLevel::Warning), 1u);
    }
    // Music is muted before the source joins it, so the silence below comes from setOutput moving
    // the playing voice to its new group.
    audio.mixer().setFloat("MusicVolume", -80.f);
    s.setOutput("Music");
    EXPECT_FLOAT_EQ(gainOf(s.voice()), 0.f);
    EXPECT_TRUE(s.isPlaying());  // muted, not stopped

    LogCatcher log;
    s.setOutput("Muzak");  // no such group: heard through Master
    s.play();
    s.play();
    // Back to full gain although Music is still at -80 dB, because the voice now hangs on Master
    // alone. The unknown group is reported once for setOutput and both plays together.
    EXPECT_FLOAT_EQ(gainOf(s.voice()), 1.f);
    EXPECT_EQ(log.count(LogLevel::Warning), 1u);
    EXPECT_EQ(audio.voices().at(0).group, "Master");
}

TEST_F(Sources, DisablingOrDestroyingStopsAndEnablingPlaysOnAwake) {
    auto& s = source("music", true);
    s.loop = true;
    // source() sets playOnAwake on a component that is already active, so the object has to go off
    // and on for the flag to count.
    s.gameObject().setActive(false);
    s.gameObject().setActive(true);  // playOnAwake: becoming active plays
    EXPECT_TRUE(s.isPlaying());
    s.setEnabled(false);
    EXPECT_EQ(audio.voiceCount(), 0u);
    s.setEnabled(true);
    s.playOneShot("hit");
    // Two voices: the main one, started again by enabling, and the one-shot.
    EXPECT_EQ(audio.voiceCount(), 2u);
    world.destroy(s.gameObject());
    // A frame of zero length moves no sound forward, so the voices must have ended through the
    // destroy and not by running out.
    world.frame(0.f);
    EXPECT_EQ(audio.voiceCount(), 0u);
}

TEST_F(Sources, MusicPlayerLoopsOnTheMusicGroupFromTheStart) {
    auto& m = world.createObject("Music").addComponent<MusicPlayer>();
    ASSERT_TRUE(m.isPlaying());
    auto v = out.voice(m.voice());
    ASSERT_TRUE(v);
    EXPECT_EQ(v->clip, "music");
    EXPECT_TRUE(v->loop);
    EXPECT_EQ(audio.voices().at(0).group, "Music");
    audio.mixer().setFloat("SoundsVolume", -80.f);
    EXPECT_FLOAT_EQ(gainOf(m.voice()), 1.f);
    m.setVolume(0.5f);
    EXPECT_FLOAT_EQ(gainOf(m.voice()), 0.5f);

    // A second player of the same tune (a scene reloaded under a kept one) does not double it.
    auto& copy = world.createObject("Music").addComponent<MusicPlayer>();
    EXPECT_FALSE(copy.isPlaying());
    EXPECT_EQ(out.countPlaying("music"), 1u);
    m.setEnabled(false);
    EXPECT_FALSE(m.isPlaying());
    // The copy held back only because the tune was already playing. With the first player
    // disabled, an explicit play starts it.
    copy.play();
    EXPECT_TRUE(copy.isPlaying());
}

TEST(NoAudioSystem, SourcesDoNothingAndNothingBreaks) {
    // No Engine::of call is made for this world, which is why the test does without the AudioWorld
    // fixture: the fixture would create the audio system.
    World world;
    auto& s = world.createObject().addComponent<AudioSource>();
    s.clip = "shot";
    s.play();
    s.playOneShot("hit");
    s.setVolume(0.3f);
    EXPECT_FALSE(s.isPlaying());
    auto& m = world.createObject().addComponent<MusicPlayer>();
    EXPECT_FALSE(m.isPlaying());
    world.frame(0.02f);
}

TEST_F(Sources, SceneDataSetsFieldsAndCallsByName) {
    auto file = writeScene("good", R"({"objects": [
        {"name": "Cannon", "components": [{"type": "AudioSource", "clip": "shot", "volume": 0.5,
                                           "playOnAwake": true, "output": "Sounds"}]},
        {"name": "Tune", "components": [{"type": "MusicPlayer", "volume": 0.8}]},
        {"name": "Quiet", "components": [{"type": "AudioSource", "clip": null}]}]})");
    world.loadScene(file.string());
    auto* cannon = world.find("Cannon")->getComponent<AudioSource>();
    ASSERT_NE(cannon, nullptr);
    // playOnAwake from scene data takes effect during loading, with no play call. Its gain is the
    // volume 0.5 through Sounds, still at full level.
    EXPECT_TRUE(cannon->isPlaying());
    EXPECT_FLOAT_EQ(gainOf(cannon->voice()), 0.5f);
    EXPECT_EQ(out.countPlaying("music"), 1u);
    // A null clip is accepted in scene data and leaves the name empty.
    EXPECT_TRUE(world.find("Quiet")->getComponent<AudioSource>()->clip.empty());

    EXPECT_EQ(world.find("Cannon")->sendMessage("PlayOneShot", std::string("empty")), 1);
    EXPECT_EQ(out.countPlaying("empty"), 1u);
    world.find("Cannon")->sendMessage("Stop");
    // Stop, called by name, ends the source's main voice as well as its one-shot.
    EXPECT_EQ(out.countPlaying("shot") + out.countPlaying("empty"), 0u);
    std::filesystem::remove(file);
}

TEST_F(Sources, BadSceneDataIsRejectedWithWhatAndWhere) {
    struct Bad {
        const char* label;
        const char* components;
        std::vector<std::string> mustSay;
    };
    // Each case pairs faulty components with the pieces of text the error must contain, such as
    // the field and what was wrong with it. For lists the field carries the index of the bad
    // entry.
    const Bad bad[] = {
        {"clipname", R"([{"type": "AudioSource", "clip": "shott"}])", {"field 'clip'", "'shott'", "shot"}},
        {"cliptype", R"([{"type": "AudioSource", "clip": 3}])", {"field 'clip'", "clip name"}},
        {"volume", R"([{"type": "AudioSource", "volume": "loud"}])", {"field 'volume'", "number"}},
        {"group",
         R"([{"type": "MixerSettings", "parameters": [{"parameter": "V", "group": "Voices"}]}])",
         {"field 'parameters[0]'", "'Voices'", "Master, Music, Sounds"}},
        {"pair", R"([{"type": "MixerSettings", "parameters": ["MusicVolume"]}])", {"field 'parameters[0]'"}},
    };
    for (const Bad& b : bad) {
        auto file = writeScene(
            b.label, std::string(R"({"objects": [{"name": "A", "components": )") + b.components + "}]}");
        try {
            world.loadScene(file.string());
            // Reached only if loading did not throw. It records a failure without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << "loaded " << b.label;
        } catch (const LoadError& e) {
            std::string msg = e.what();
            for (auto& s : b.mustSay) EXPECT_NE(msg.find(s), std::string::npos) << msg << " lacks " << s;
        }
        // A rejected scene must not leave a sound playing behind it.
        EXPECT_EQ(audio.voiceCount(), 0u) << b.label;
        std::filesystem::remove(file);
    }
}

TEST_F(Sources, HeldGroupsStandStillAndGoOnWhereTheyStopped) {
    auto& sfx = source("hit");  // about 0.3 s
    sfx.play();
    auto& music = world.createObject("Music").addComponent<MusicPlayer>();
    world.frame(0.1f);

    audio.holdGroup("Sounds", true);
    EXPECT_TRUE(audio.isHeld(sfx.voice()));
    EXPECT_FALSE(audio.isHeld(music.voice()));
    // One second in all, over three times the length of the hit. Its position stays at the 0.1 s
    // played before the hold, while the music moves on to about 1.1 s.
    for (int i = 0; i < 10; ++i) world.frame(0.1f);
    EXPECT_TRUE(sfx.isPlaying()) << "a held sound does not run out";
    EXPECT_NEAR(out.voice(sfx.voice())->position, 0.1, 1e-6);
    EXPECT_GT(out.voice(music.voice())->position, 1.0);
    sfx.playOneShot("shot");
    EXPECT_TRUE(audio.voices().back().held) << "a sound started into a held group waits too";

    // Master holds everything, and letting Master go leaves Sounds held.
    audio.holdGroup("Master", true);
    EXPECT_TRUE(audio.isHeld(music.voice()));
    // A voice is held while its own group or Master is. The two holds are kept apart, so releasing
    // Master frees the music but not the hit.
    audio.holdGroup("Master", false);
    EXPECT_FALSE(audio.isHeld(music.voice()));
    EXPECT_TRUE(audio.isHeld(sfx.voice()));

    audio.holdGroup("Sounds", false);
    EXPECT_FALSE(audio.isHeld(sfx.voice()));
    // The hit goes on from 0.1 s and would reach 0.4 s, beyond its end.
    world.frame(0.3f);
    EXPECT_FALSE(sfx.isPlaying()) << "the sound goes on where it stood and ends";

    LogCatcher log;
    // Holding an unknown group is reported by name and not remembered.
    audio.holdGroup("Voices", true);
    EXPECT_TRUE(log.said("Voices"));
    EXPECT_FALSE(audio.groupHeld("Voices"));
}
