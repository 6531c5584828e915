// The CPU's mipmap levels: each halves the size down to one pixel and averages what it covers.
#include <gtest/gtest.h>

#include "engine/render/Mipmaps.h"

using namespace engine::render;

TEST(Mipmaps, EachLevelHalvesTheSizeAndAveragesItsBlock) {
    struct Case {
        int w, h, halfW, halfH;
    };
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
    EXPECT_EQ(grey.rgba[0], 128);
    EXPECT_EQ(grey.rgba[3], 128) << "alpha is averaged like the colours";

    EXPECT_TRUE(halfSize(Image()).empty());
}
