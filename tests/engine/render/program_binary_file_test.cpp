/*
 * Encodes a small made-up program binary under a key hashed from strings, then decodes it again,
 * with no GL context made here. A round trip must return the same format and bytes. Copies of that
 * good file, each altered in one way or read with another key, must be refused with a fitting
 * reason and no bytes handed out.
 */
#include <gtest/gtest.h>

#include "engine/render/gl/ProgramBinaryFile.h"

using namespace engine::render::gl;

namespace {

ProgramBinary sample() {
    ProgramBinary b;
    b.format = 0x8741;
    // The cast wraps past 255: at i = 37 the product 259 is stored as 3.
    for (int i = 0; i < 64; ++i) b.bytes.push_back(uint8_t(i * 7));
    return b;
}

}  // namespace

TEST(ProgramBinaryFile, ReadsBackWhatWasWritten) {
    const uint64_t key = programKey({"vs", "fs", "driver"});
    ProgramBinary out;
    std::string why;
    ASSERT_TRUE(decodeProgramBinary(encodeProgramBinary(key, sample()), key, out, why)) << why;
    EXPECT_EQ(out.format, sample().format);
    EXPECT_EQ(out.bytes, sample().bytes);
}

TEST(ProgramBinaryFile, KeyTellsTheSourcesAndTheDriverApart) {
    // Both lists join to "abc", so the key must also depend on where one string ends.
    EXPECT_NE(programKey({"ab", "c"}), programKey({"a", "bc"}));
    EXPECT_NE(programKey({"vs", "fs", "Mesa 22"}), programKey({"vs", "fs", "Mesa 23"}));
    EXPECT_EQ(programKey({"vs", "fs"}), programKey({"vs", "fs"}));
}

TEST(ProgramBinaryFile, RefusesFilesThatDoNotCheckOut) {
    const uint64_t key = programKey({"vs", "fs"});
    const std::vector<uint8_t> good = encodeProgramBinary(key, sample());
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        uint64_t key;
        const char* why;
    };
    // Works on a copy, so each case starts from the intact file.
    auto edited = [&](auto change) {
        auto f = good;
        change(f);
        return f;
    };
    const Case cases[] = {
        {"empty", {}, key, "not a kept program"},
        {"foreign", edited([](auto& f) { f[0] = 'X'; }), key, "not a kept program"},
        {"other sources or driver", good, key + 1, "other shaders"},
        {"cut short", edited([](auto& f) { f.resize(f.size() - 1); }), key, "cut short"},
        {"header only", edited([](auto& f) { f.resize(32); }), key, "cut short"},
        {"overlong", edited([](auto& f) { f.push_back(0); }), key, "cut short"},
        {"a byte flipped", edited([](auto& f) { f[40] ^= 0x10; }), key, "damaged"},
        {"length field changed", edited([](auto& f) { f[20] = 3; }), key, "cut short"},
    };
    for (const Case& c : cases) {
        // A new output for each case, so that bytes left by an earlier one cannot affect the
        // emptiness check.
        ProgramBinary out;
        std::string why;
        EXPECT_FALSE(decodeProgramBinary(c.file, c.key, out, why)) << c.name;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
        EXPECT_TRUE(out.bytes.empty()) << c.name;
    }
}
