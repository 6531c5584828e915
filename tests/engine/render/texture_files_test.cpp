// Textures read from PNG files: the first folder holding a name wins, nothing is decoded until the
// pixels are asked for, and a damaged file is reported by name and draws as nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "RenderTest.h"
#include "engine/core/Log.h"
#include "engine/render/PngFile.h"
#include "engine/render/Texture.h"

using namespace engine;
using namespace engine::render;
using rendertest::ScratchDir;

namespace {
void png(const std::filesystem::path& file, Image img) {
    std::filesystem::create_directories(file.parent_path());
    std::string error;
    ASSERT_TRUE(writePng(file, img, error)) << error;
}
}  // namespace

TEST(TextureFiles, FirstFolderWinsAndPixelsAreReadOnlyWhenAskedFor) {
    ScratchDir dir;
    const auto artist = dir.path() / "artist", generated = dir.path() / "generated";
    Image mine(2, 1, 0xff0000ffu);
    mine.set(1, 0, 0, 0, 255);
    png(artist / "tf_pic.png", mine);
    png(generated / "tf_pic.png", Image(4, 4));
    Image tall(1, 2, 0x000000ffu);
    tall.set(0, 1, 0, 255, 0);  // the top row
    png(generated / "tf_only.png", tall);
    png(generated / "tf_sharp.png", Image(1, 1));
    std::ofstream(generated / "filtering.json") << R"({"nearest": ["tf_sharp"]})";
    std::ofstream(generated / "tf_bad.png") << "not a picture";

    const auto saved = textureFolders();
    setTextureFolders({artist, generated});
    const size_t before = texturesDecoded();

    TextureRef pic = findTexture("tf_pic");
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->file(), artist / "tf_pic.png");
    EXPECT_EQ(pic->width(), 2);
    EXPECT_EQ(pic->height(), 1);
    TextureRef only = findTexture("tf_only");
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(texturesDecoded(), before) << "sizes come from the header";
    EXPECT_TRUE(pic->smooth());
    EXPECT_FALSE(findTexture("tf_sharp")->smooth());

    EXPECT_EQ(pic->image().rgba, mine.rgba);
    EXPECT_EQ(only->image().at(0, 1), Vec4(0, 1, 0, 1)) << "rows stay bottom-up";
    EXPECT_EQ(texturesDecoded(), before + 2);
    pic->image();
    EXPECT_EQ(texturesDecoded(), before + 2) << "read once";
    EXPECT_EQ(findTexture("tf_pic"), pic);

    auto names = textureNames();
    for (const char* n : {"tf_pic", "tf_only", "tf_bad", "white"})
        EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
    EXPECT_EQ(findTexture("tf_none"), nullptr);
    EXPECT_EQ(findTexture("../generated/tf_only"), nullptr) << "names are not paths";

    std::vector<std::string> errors;
    log::setSink([&](LogLevel l, std::string_view t) {
        if (l == LogLevel::Error) errors.emplace_back(t);
    });
    TextureRef bad = findTexture("tf_bad");
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->width(), 0);
    EXPECT_TRUE(bad->image().empty());
    log::setSink(nullptr);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("tf_bad.png"), std::string::npos) << errors[0];
    setTextureFolders(saved);
}

// The first scene's pictures are decoded on another thread while its first frame is made: each is
// decoded once whoever asks first, the pixels are the drawer's, and a damaged one is reported once.
TEST(TextureFiles, DecodedAheadOnceWhileTheDrawerAsksForThemToo) {
    ScratchDir dir;
    const auto folder = dir.path() / "ahead";
    std::vector<Image> images;
    for (int i = 0; i < 6; ++i) {
        images.emplace_back(64 + i, 32, 0x102030ffu + uint32_t(i) * 0x01000000u);
        images.back().set(i, 1, 9, 8, 7);
        png(folder / ("ta_" + std::to_string(i) + ".png"), images.back());
    }
    std::ofstream(folder / "ta_bad.png") << "not a picture";
    const auto saved = textureFolders();
    setTextureFolders({folder});
    std::vector<TextureRef> textures;
    for (int i = 0; i < 6; ++i) textures.push_back(findTexture("ta_" + std::to_string(i)));
    textures.push_back(findTexture("ta_bad"));
    for (const char* n : {"ta_0", "ta_5", "ta_bad"}) {
        const auto all = registeredTextures();
        EXPECT_NE(std::find(all.begin(), all.end(), findTexture(n)), all.end()) << n;
    }

    std::vector<std::string> errors;
    log::setSink([&](LogLevel l, std::string_view t) {
        if (l == LogLevel::Error) errors.emplace_back(t);
    });
    const size_t before = texturesDecoded();
    {
        DecodeAhead ahead(textures);
        // The drawer meanwhile, from the other end.
        for (int i = 5; i >= 0; --i)
            EXPECT_EQ(textures[size_t(i)]->image().rgba, images[size_t(i)].rgba) << i;
        EXPECT_TRUE(textures.back()->image().empty());
    }
    log::setSink(nullptr);
    EXPECT_EQ(texturesDecoded(), before + 6);
    EXPECT_EQ(errors.size(), 1u);

    // Stopped at once, it leaves what it did not reach to the drawer.
    std::vector<TextureRef> fresh;
    for (int i = 0; i < 6; ++i)
        fresh.push_back(
            Texture::fromFile("tb_" + std::to_string(i), folder / ("ta_" + std::to_string(i) + ".png")));
    { DecodeAhead stopped(fresh); }
    for (int i = 0; i < 6; ++i) EXPECT_EQ(fresh[size_t(i)]->image().rgba, images[size_t(i)].rgba) << i;
    EXPECT_EQ(texturesDecoded(), before + 12);
    setTextureFolders(saved);
}
