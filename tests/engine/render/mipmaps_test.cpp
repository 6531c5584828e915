// The CPU's mipmap levels: each halves the size down to one pixel and averages what it covers.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/render/Mipmaps.h"

using namespace engine::render;

TEST(Mipmaps, EachLevelHalvesTheSizeAndAveragesItsBlock) {
    struct Case {
        int w, h, halfW, halfH;
    };
    // An odd size rounds down, so 5x3 gives 2x1, while a side of 1 stays 1 and only the other side
    // shrinks, as 1x8 to 1x4.
    for (Case c :
         {Case{4, 4, 2, 2}, Case{5, 3, 2, 1}, Case{1, 8, 1, 4}, Case{7, 1, 3, 1}, Case{1, 1, 1, 1}}) {
        Image img(c.w, c.h, 0x204060ffu);
        Image half = halfSize(img);
        EXPECT_EQ(half.width, c.halfW) << c.w << "x" << c.h;
        EXPECT_EQ(half.height, c.halfH) << c.w << "x" << c.h;
        EXPECT_EQ(half.at(0, 0), img.at(0, 0)) << "a flat colour stays itself";
    }

    Image checker(2, 2, 0x000000ffu);
    checker.set(1, 0, 255, 255, 255, 0);
    checker.set(0, 1, 255, 255, 255, 0);
    Image grey = halfSize(checker);
    ASSERT_EQ(grey.rgba.size(), 4u);
    // Each channel holds 0, 255, 255 and 0 or the reverse: the sum is 510, and (510 + 2) / 4 is
    // 128, where plain truncation would give 127.
    EXPECT_EQ(grey.rgba[0], 128);
    EXPECT_EQ(grey.rgba[3], 128) << "alpha is averaged like the colours";

    EXPECT_TRUE(halfSize(Image()).empty());
}

// Every size, odd or even, thin or not, against the block mean worked out pixel by pixel.
TEST(Mipmaps, EveryPixelIsTheRoundedMeanOfItsBlockOnAnySize) {
    uint32_t state = 12345u;
    // The fixed seed gives the same bytes on each run, so a failure can be repeated. The unsigned
    // state wraps, and the byte comes from bits 16 to 23.
    auto next = [&] { return uint8_t((state = state * 1103515245u + 12345u) >> 16); };
    for (auto size : {std::pair{2, 2}, {3, 3}, {6, 4}, {9, 5}, {1, 5}, {6, 1}, {17, 2}}) {
        const int w = size.first, h = size.second;
        Image img(w, h, 0u);
        for (uint8_t& b : img.rgba) b = next();
        Image half = halfSize(img);
        for (int y = 0; y < half.height; ++y)
            for (int x = 0; x < half.width; ++x)
                for (int k = 0; k < 4; ++k) {
                    auto src = [&](int sx, int sy) {
                        // The clamp matters only for a side of 1, whose single column or row then
                        // counts twice. On larger odd sides the last one is never read: at width
                        // 9, x stops at 3 and the columns at 7.
                        sx = std::min(sx, w - 1);
                        sy = std::min(sy, h - 1);
                        return int(img.rgba[(size_t(sy) * size_t(w) + size_t(sx)) * 4 + size_t(k)]);
                    };
                    int sum = src(2 * x, 2 * y) + src(2 * x + 1, 2 * y) + src(2 * x, 2 * y + 1) +
                              src(2 * x + 1, 2 * y + 1);
                    ASSERT_EQ(int(half.rgba[(size_t(y) * size_t(half.width) + size_t(x)) * 4 + size_t(k)]),
                              (sum + 2) / 4)
                        << w << "x" << h << " at " << x << "," << y << " channel " << k;
                }
    }
    Image white(3, 2);
    EXPECT_EQ(white.rgba, std::vector<uint8_t>(24, 255)) << "an image is white unless told otherwise";
    // The packed colour has red in its highest byte and alpha in its lowest.
    Image mixed(1, 1, 0x11223344u);
    EXPECT_EQ(mixed.rgba, (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
}
