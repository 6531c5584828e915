// The clips the build makes, as the registry reads them from their files, and the registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "AudioTest.h"
#include "engine/audio/AudioClip.h"

using namespace engine::audio;
using audiotest::LogCatcher;

namespace {

struct Expected {
    const char* name;
    int channels;
    double minSeconds, maxSeconds;
    bool loops;
};

void PrintTo(const Expected& e, std::ostream* os) {
    *os << e.name;
}

double dbfs(double level) {
    return 20.0 * std::log10(std::max(level, 1e-9) / 32767.0);
}

class BuiltinClips : public ::testing::TestWithParam<Expected> {};

}  // namespace

TEST_P(BuiltinClips, ArePresentAudibleAndUnclipped) {
    const Expected& e = GetParam();
    ClipPtr clip = ClipRegistry::global().find(e.name);
    ASSERT_NE(clip, nullptr) << e.name;
    EXPECT_EQ(clip->problem(), "");
    EXPECT_EQ(clip->sampleRate, 44100);
    EXPECT_EQ(clip->channels, e.channels);
    EXPECT_GE(clip->seconds(), e.minSeconds);
    EXPECT_LE(clip->seconds(), e.maxSeconds);

    const auto& s = clip->samples;
    int peak = 0;
    double energy = 0.0;
    size_t atFullScale = 0;
    for (int16_t v : s) {
        peak = std::max(peak, std::abs(int(v)));
        energy += double(v) * v;
        atFullScale += v >= 32767 || v <= -32767;
    }
    EXPECT_EQ(atFullScale, 0u) << "clipped";
    EXPECT_NEAR(dbfs(peak), -3.0, 0.5) << "peak level";
    EXPECT_GT(dbfs(std::sqrt(energy / double(s.size()))), -40.0) << "close to silent";

    if (e.loops) {
        // The wrap from the last frame to the first is no bigger a step than the loop's own
        // sample-to-sample steps (a seam would stand out as a click).
        for (int ch = 0; ch < clip->channels; ++ch) {
            std::vector<int> steps;
            for (size_t i = size_t(ch) + size_t(clip->channels); i < s.size(); i += size_t(clip->channels))
                steps.push_back(std::abs(s[i] - s[i - size_t(clip->channels)]));
            std::nth_element(steps.begin(), steps.begin() + long(steps.size() * 99 / 100), steps.end());
            int typical = steps[steps.size() * 99 / 100];
            int seam = std::abs(s[size_t(ch)] - s[s.size() - size_t(clip->channels) + size_t(ch)]);
            EXPECT_LE(seam, typical) << "channel " << ch;
        }
        // Nor do the ends fade: the first and last 40 ms are no quieter than the quietest stretch
        // inside the loop.
        const size_t window = size_t(clip->sampleRate) * size_t(clip->channels) / 25;
        auto level = [&](size_t from) {
            double e = 0.0;
            for (size_t i = from; i < from + window; ++i) e += double(s[i]) * s[i];
            return dbfs(std::sqrt(e / double(window)));
        };
        double quietest = 0.0;
        for (size_t from = window; from + 2 * window <= s.size(); from += window)
            quietest = std::min(quietest, level(from));
        EXPECT_GE(level(0), quietest - 3.0);
        EXPECT_GE(level(s.size() - window), quietest - 3.0);
    } else {
        // One-shots start and end at silence: no click when they begin or run out.
        EXPECT_LE(std::abs(s.front()), 100);
        EXPECT_LE(std::abs(s.back()), 100);
    }
}

INSTANTIATE_TEST_SUITE_P(
    All, BuiltinClips,
    ::testing::Values(Expected{"shot", 1, 0.3, 1.5, false}, Expected{"hit", 1, 0.05, 0.5, false},
                      Expected{"empty", 1, 0.05, 0.4, false}, Expected{"glass", 1, 0.4, 2.0, false},
                      Expected{"blast", 1, 0.8, 3.0, false}, Expected{"reward", 1, 0.5, 2.5, false},
                      Expected{"music", 2, 8.0, 16.0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Registry, RefusesClipsThatCannotPlayAndKeepsWhatItHad) {
    ClipRegistry reg;
    ASSERT_TRUE(reg.add(AudioClip{"tone", 1, 44100, {0, 100, 0}}));
    ClipPtr before = reg.find("tone");

    struct Bad {
        AudioClip clip;
        const char* reason;
    };
    const Bad bad[] = {
        {{"tone", 0, 44100, {0, 1}}, "channels"},
        {{"tone", 3, 44100, {0, 1, 2}}, "channels"},
        {{"tone", 1, 0, {0, 1}}, "sample rate"},
        {{"tone", 1, 44100, {}}, "no samples"},
        {{"tone", 2, 44100, {0, 1, 2}}, "whole number of frames"},
        {{"", 1, 44100, {0, 1}}, "no name"},
    };
    for (const Bad& b : bad) {
        LogCatcher log;
        EXPECT_FALSE(reg.add(b.clip)) << b.reason;
        EXPECT_TRUE(log.said(b.reason)) << b.reason;
        EXPECT_EQ(log.count(engine::LogLevel::Warning), 1u);
    }
    EXPECT_EQ(reg.find("tone"), before);
    EXPECT_EQ(reg.names(), std::vector<std::string>{"tone"});
    EXPECT_FALSE(reg.add(ClipPtr()));

    // A good clip of the same name replaces the old one; holders of the old one keep it whole.
    ASSERT_TRUE(reg.add(AudioClip{"tone", 2, 22050, {1, 2, 3, 4}}));
    EXPECT_EQ(reg.find("tone")->channels, 2);
    EXPECT_EQ(before->samples.size(), 3u);
}
