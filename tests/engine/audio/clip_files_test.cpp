// Clips read from WAV files: known by name without reading them, the first folder holding a name
// wins, a file is read once when its clip is first wanted, and a damaged one is reported by name.
#include <gtest/gtest.h>

#include <fstream>

#include "AudioTest.h"
#include "engine/audio/AudioClip.h"
#include "tools/assetgen/WavWriter.h"

using namespace engine::audio;
using audiotest::LogCatcher;

TEST(ClipFiles, KnownByNameReadOnceAndTheFirstFolderWins) {
    // The process id keeps test runs going on at the same time out of each other's folders.
    const auto dir =
        std::filesystem::path(::testing::TempDir()) / ("clip-files-" + std::to_string(::getpid()));
    const auto artist = dir / "artist", generated = dir / "generated";
    std::filesystem::create_directories(artist);
    std::filesystem::create_directories(generated);
    std::string error;
    // The two knock files differ in channels, rate and samples, so the checks below can tell which
    // one was read.
    ASSERT_TRUE(assetgen::writeWav(artist / "knock.wav", AudioClip{"knock", 1, 22050, {0, 900, 0}}, error));
    ASSERT_TRUE(
        assetgen::writeWav(generated / "knock.wav", AudioClip{"knock", 2, 44100, {0, 0, 5, 5}}, error));
    ASSERT_TRUE(assetgen::writeWav(generated / "tick.wav", AudioClip{"tick", 1, 44100, {0, 1}}, error));
    std::ofstream(generated / "broken.wav") << "RIFF but not really";

    ClipRegistry reg;
    reg.setFolders({artist, generated});
    // The counter is static and so shared by all registries; only its growth from here on says
    // anything about this one.
    const size_t before = ClipRegistry::filesDecoded();
    EXPECT_TRUE(reg.contains("knock"));
    EXPECT_TRUE(reg.contains("tick"));
    EXPECT_FALSE(reg.contains("nothing"));
    // From the artist folder this path leads to a real file, so a lookup that merely joined folder
    // and name would find it.
    EXPECT_FALSE(reg.contains("../generated/tick"));
    // Sorted, with knock listed once though both folders hold it, and broken included because
    // nothing has been decoded yet.
    EXPECT_EQ(reg.names(), (std::vector<std::string>{"broken", "knock", "tick"}));
    EXPECT_EQ(ClipRegistry::filesDecoded(), before) << "names come from the folder";

    ClipPtr knock = reg.find("knock");
    ASSERT_NE(knock, nullptr);
    EXPECT_EQ(knock->sampleRate, 22050) << "the artist's file";
    EXPECT_EQ(knock->samples, (std::vector<int16_t>{0, 900, 0}));
    // The second find hands back the same clip object, and the count below rises by one for both
    // calls.
    EXPECT_EQ(reg.find("knock"), knock);
    EXPECT_EQ(ClipRegistry::filesDecoded(), before + 1);

    LogCatcher log;
    EXPECT_EQ(reg.find("broken"), nullptr);
    EXPECT_TRUE(log.said("broken.wav")) << "names the file";
    EXPECT_EQ(log.count(engine::LogLevel::Error), 1u);
    std::filesystem::remove_all(dir);
}
