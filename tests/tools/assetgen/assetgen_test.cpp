// The generator's files hold exactly what it paints and synthesizes, so the game loading them looks
// and sounds as when everything was made in memory; and the build knows every file it writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/WavFile.h"
#include "engine/render/Texture.h"
#include "tools/assetgen/Pictures.h"
#include "tools/assetgen/Synth.h"
#include "tools/assetgen/WavWriter.h"

using namespace engine;
using engine::audio::ClipPtr;
using engine::audio::ClipRegistry;

namespace {
const std::filesystem::path kGenerated = TUMBRELIX_GENERATED_DIR;
namespace synth = assetgen::synth;
}  // namespace

TEST(Synth, EveryNamedClipIsMadeTheSameEachTime) {
    // From here find() looks names up among the files the build wrote, so the loop compares stored
    // clips with fresh ones and not fresh ones with each other.
    ClipRegistry::global().setFolders({kGenerated / "sounds"});
    auto fresh = synth::all();  // the build wrote its own copies earlier
    ASSERT_EQ(fresh.size(), synth::builtinNames().size());
    for (size_t i = 0; i < fresh.size(); ++i) {
        // The two lists must agree in order as well as in length, since they are matched by index;
        // the size check above keeps that index in range.
        EXPECT_EQ(fresh[i].name, synth::builtinNames()[i]);
        ClipPtr made = ClipRegistry::global().find(fresh[i].name);
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->samples == fresh[i].samples) << fresh[i].name;
        EXPECT_EQ(made->channels, fresh[i].channels) << fresh[i].name;
        EXPECT_EQ(made->sampleRate, fresh[i].sampleRate) << fresh[i].name;
    }
}

TEST(Pictures, EveryFileHoldsThePicturePaintedAgain) {
    auto all = assetgen::basicPictures();
    for (auto& p : assetgen::gamePictures()) all.push_back(std::move(p));
    for (const auto& p : all) {
        auto file = render::Texture::fromFile(p.name, kGenerated / "textures" / (p.name + ".png"));
        // Painted anew here and held against the decoded file. PNG loses nothing, so the pixels
        // must match byte for byte, with no tolerance.
        render::Image painted = p.paint();
        ASSERT_EQ(file->width(), painted.width) << p.name;
        ASSERT_EQ(file->height(), painted.height) << p.name;
        EXPECT_TRUE(file->image().rgba == painted.rgba) << p.name;
    }
}

TEST(Wav, ClipsComeBackSampleForSample) {
    // The process id keeps test processes running side by side out of each other's folder, which
    // is removed whole at the end.
    const auto dir =
        std::filesystem::path(::testing::TempDir()) / ("assetgen-wav-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The mono clip holds both ends of the 16-bit range, so clipping or a lost sign would show.
    // The stereo one is two frames, (1, -1) and (300, -300), whose sides differ, so swapped
    // channels would show too.
    for (const auto& clip : {audio::AudioClip{"mono", 1, 22050, {0, 32767, -32768, -1, 5}},
                             audio::AudioClip{"stereo", 2, 48000, {1, -1, 300, -300}}}) {
        std::string error;
        ASSERT_TRUE(assetgen::writeWav(dir / (clip.name + ".wav"), clip, error)) << error;
        auto back = audio::readWav(dir / (clip.name + ".wav"), clip.name, error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(back->channels, clip.channels);
        EXPECT_EQ(back->sampleRate, clip.sampleRate);
        EXPECT_EQ(back->samples, clip.samples);
    }
    std::string error;
    // A clip without samples is an error and not an empty file: writeWav() returns false and gives
    // the reason.
    EXPECT_FALSE(assetgen::writeWav(dir / "none.wav", audio::AudioClip{"none", 1, 44100, {}}, error));
    EXPECT_NE(error.find("no samples"), std::string::npos) << error;
    std::filesystem::remove_all(dir);
}

TEST(Build, ListsEveryFileTheGeneratorWrites) {
    // pclose as the deleter ends the pipe however the test is left, a failed ASSERT included.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((std::string(ASSETGEN_EXE) + " --list").c_str(), "r"),
                                               pclose);
    ASSERT_TRUE(pipe);
    std::set<std::string> listed;
    char line[512];
    while (fgets(line, sizeof line, pipe.get())) {
        // fgets keeps the line's end, which has to go before the name can equal one from the
        // build's list.
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        listed.insert(s);
    }
    std::set<std::string> known;
    // The build passes its list as one string parted by semicolons: "a.png;b.wav" gives the two
    // names a.png and b.wav.
    std::stringstream build(ASSETGEN_FILES);
    for (std::string f; std::getline(build, f, ';');) known.insert(f);
    // Comparing sets leaves order aside and fails both ways: for a file the build does not know
    // and for one the generator no longer writes.
    EXPECT_EQ(listed, known) << "tools/assetgen/CMakeLists.txt lists the files the build expects";
    for (auto& f : listed) EXPECT_TRUE(std::filesystem::exists(kGenerated / f)) << f;
}
