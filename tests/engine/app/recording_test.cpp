// The recording's file: what goes in comes back, and a file that is not one, or not whole, is
// refused with a message saying what is wrong with it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/app/Recording.h"
#include "engine/app/StateDigest.h"

using namespace engine::app;

namespace {

// A recording with something in every kind of field the tests compare, including negative numbers
// kept as text, several events in one frame and uneven frame times.
Recording sample() {
    Recording r;
    r.version = "1.0";
    // Wider than 32 bits, so a seed cut to 32 on the way would show.
    r.seed = 0x123456789abcull;
    r.windowed = true;
    r.scene = "game";
    r.options = {{"clock-offset", "-60"}};
    r.plain = {{"TimesLaunched", "int", "3"}, {"LocalizationLanguage", "string", "German"}};
    r.secure = {
        {"Score", "int", "42"}, {"FirstTimeBonus", "bool", "false"}, {"nextRewardTime", "long", "-8585"}};
    r.channels = {"wall clock"};
    // The move and the press share frame 3, so only their order in the list says which came first.
    RecordedEvent move{3, RecordedEvent::PointerMove, 20.5f, 940.f, 0, {}};
    RecordedEvent press{3, RecordedEvent::PointerPress, 20.5f, 940.f, 0, {}};
    RecordedEvent focus{40, RecordedEvent::Focus, 1.f, 0.f, 0, {}};
    RecordedEvent command{41, RecordedEvent::Command, 0.f, 0.f, 0, "clock +7300"};
    // The length is given because the text holds a zero byte: without it the string would end
    // after two bytes, and the test would miss that channel data is binary.
    RecordedEvent clock{41, RecordedEvent::Channel, 0.f, 0.f, 0, std::string("\x01\x02\x00", 3)};
    RecordedEvent key{44, RecordedEvent::KeyPress, 0.f, 0.f, 0, "Return"};
    r.events = {move, press, focus, command, clock, key};
    // One more than the last event's frame, 44, as frames count from 0; frameMs below gets one
    // entry for each.
    r.frames = 45;
    // A window's steps: steady, a millisecond either way, and a stall or two.
    for (int i = 0; i < 45; ++i) r.frameMs.push_back(i % 3 == 2 ? 16 : 17);
    // A jump up, a drop to almost nothing and a zero: steps far from the steady ones must come
    // back exactly as well.
    r.frameMs[10] = 100;
    r.frameMs[11] = 1;
    r.frameMs[12] = 2;
    r.frameMs[13] = 0;
    r.checks = {{1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1}, {0, 0, 0, 0, 0, 0, 0, 255}};
    r.digest = 0xfeedfacecafebeefull;
    return r;
}

}  // namespace

TEST(Recording, WhatIsWrittenReadsBack) {
    const Recording r = sample();
    std::string error;
    auto back = decodeRecording(encodeRecording(r), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->version, r.version);
    EXPECT_EQ(back->seed, r.seed);
    EXPECT_TRUE(back->windowed);
    EXPECT_EQ(back->options, r.options);
    ASSERT_EQ(back->secure.size(), 3u);
    EXPECT_EQ(back->secure[2].type, "long");
    EXPECT_EQ(back->secure[2].value, "-8585");
    ASSERT_EQ(back->events.size(), r.events.size());
    for (size_t i = 0; i < r.events.size(); ++i) {
        EXPECT_EQ(back->events[i].frame, r.events[i].frame) << i;
        EXPECT_EQ(back->events[i].kind, r.events[i].kind) << i;
        // Exact comparison is right here: the floats are stored, not computed, and must return
        // unchanged.
        EXPECT_EQ(back->events[i].x, r.events[i].x) << i;
        EXPECT_EQ(back->events[i].text, r.events[i].text) << i;
    }
    EXPECT_EQ(back->frameMs, r.frameMs);
    EXPECT_EQ(back->checks, r.checks);
    EXPECT_EQ(back->digest, r.digest);
    // Encoding again covers the fields not compared above, such as scene, plain, channels and y: a
    // value lost in reading would change the bytes.
    EXPECT_EQ(encodeRecording(*back), encodeRecording(r));
}

TEST(Recording, AFileThatIsNotWholeOrNotOneIsRefusedSayingWhy) {
    const std::string good = encodeRecording(sample());
    std::string flipped = good;
    // Flips a single bit in the middle, leaving the length and the beginning as they were.
    flipped[good.size() / 2] = char(flipped[good.size() / 2] ^ 0x10);
    std::string otherFormat = good;
    // The byte after the four of the magic is the format number, so this file claims format 9 and
    // must be refused for that.
    otherFormat[4] = 9;
    // The expected words keep the reasons apart: a wrong beginning, a file too short to judge, a
    // foreign format, and contents that no longer fit their check value. Both a missing end and
    // one extra byte fall under the last.
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"empty", "", "not a recording"},
        {"a picture", "\x89PNG\r\n\x1a\n and so on", "not a recording"},
        {"magic alone", good.substr(0, 5), "cut short"},
        {"another format", otherFormat, "format 9; this game reads format 1"},
        {"a byte changed", flipped, "check value does not match"},
        {"cut short", good.substr(0, good.size() - 7), "check value does not match"},
        {"something after it", good + "x", "check value does not match"},
    };
    for (auto& c : cases) {
        std::string error;
        EXPECT_FALSE(decodeRecording(c.bytes, error)) << c.name;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    }
}

TEST(Recording, FileErrorsNameTheFile) {
    const auto dir = std::filesystem::temp_directory_path() / "tumbrelix-recording-test";
    std::filesystem::create_directories(dir);
    std::string error;
    EXPECT_FALSE(readRecording(dir / "none.rec", error));
    EXPECT_NE(error.find("none.rec"), std::string::npos) << error;
    // The temporary stream closes at the end of the statement, so the 30 bytes are in the file
    // before it is read.
    std::ofstream(dir / "cut.rec", std::ios::binary) << encodeRecording(sample()).substr(0, 30);
    EXPECT_FALSE(readRecording(dir / "cut.rec", error));
    EXPECT_NE(error.find("cut.rec"), std::string::npos) << error;
    ASSERT_TRUE(writeRecording(dir / "good.rec", sample(), error)) << error;
    EXPECT_TRUE(readRecording(dir / "good.rec", error)) << error;
    std::filesystem::remove_all(dir);
}

TEST(StateDigest, AChangedPartIsAmongTheSuspectsAndTheDigestMoves) {
    // Builds a digest of 31 named parts, 30 blocks and a score, in which x changes Block7 alone.
    auto build = [](float x) {
        StateDigest d;
        for (int i = 0; i < 30; ++i) {
            const float pose[] = {float(i), i == 7 ? x : 0.f};
            d.add("Level01/Block" + std::to_string(i), pose, sizeof pose);
        }
        d.add("score", "12");
        return d;
    };
    const StateDigest a = build(0.f), same = build(0.f), moved = build(0.001f);
    // Equal input has to give equal digests, or a replay would seem to part from its recording
    // where it did not.
    EXPECT_EQ(a.value(), same.value());
    EXPECT_EQ(a.check(), same.check());
    EXPECT_NE(a.value(), moved.value());
    ASSERT_NE(a.check(), moved.check());
    // The two checks are compared to narrow down which parts differ. The answer may name parts
    // that did not change, but it must include the one that did.
    auto suspects = moved.suspects(moved.check(), a.check());
    EXPECT_NE(std::find(suspects.begin(), suspects.end(), "Level01/Block7"), suspects.end());
    EXPECT_LT(suspects.size(), 12u);  // a few parts, not all of them
}
