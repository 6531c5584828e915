// Textures and their registry, generated textures, built-in meshes, the 2D draw list and overlays,
// and PNG writing.
#include <gtest/gtest.h>

#include <fstream>

#include "RenderTest.h"
#include "engine/render/DrawList2D.h"
#include "engine/render/Mesh.h"
#include "engine/render/PngFile.h"
#include "tools/assetgen/Pictures.h"

using namespace engine;
using namespace engine::render;
using rendertest::ScratchDir;

// Reads the pictures from the folder that the GeneratedTextures environment sets before any test
// runs.
TEST(Textures, RegistryFindsGeneratedAndRegisteredByName) {
    int generated = 0;
    for (const auto& picture : assetgen::basicPictures()) {
        ++generated;
        const std::string name = picture.name;
        TextureRef t = findTexture(name);
        ASSERT_NE(t, nullptr) << name;
        EXPECT_EQ(t->name(), name);
        EXPECT_FALSE(t->image().empty());
        // Four bytes per pixel; widening each side to size_t first keeps the product from
        // overflowing int.
        EXPECT_EQ(t->image().rgba.size(), size_t(t->width()) * size_t(t->height()) * 4);
        // Compares the references, not the pixels: a second lookup must give the same object.
        EXPECT_EQ(findTexture(name), t) << "made once";
    }
    // Keeps the loop above from passing unnoticed on an empty or shortened list.
    EXPECT_GE(generated, 7);
    EXPECT_EQ(findTexture("no-such"), nullptr);
    EXPECT_EQ(findTexture(""), nullptr);

    auto mine = std::make_shared<Texture>("test_icon", Image(2, 2, 0xff0000ffu));
    registerTexture(mine);
    EXPECT_EQ(findTexture("test_icon"), mine);
    // Registering a name again replaces the earlier entry. The old texture lives on through mine,
    // which is why it can still be updated below.
    auto replacement = std::make_shared<Texture>("test_icon", Image(1, 1));
    registerTexture(replacement);
    EXPECT_EQ(findTexture("test_icon"), replacement);
    registerTexture(nullptr);  // ignored with a warning
    auto names = textureNames();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_NE(std::find(names.begin(), names.end(), "test_icon"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "stone"), names.end());

    // Updating a texture's pixels bumps its version so the GPU copy follows.
    uint64_t v = mine->version();
    mine->update(Image(3, 3));
    EXPECT_GT(mine->version(), v);
    EXPECT_EQ(mine->width(), 3);
}

TEST(Textures, ImagesFillInRgbaOrderAndIgnoreOutsideWrites) {
    // The fill colour holds red in its top byte and alpha in its lowest, so 0x11223344 gives the
    // bytes 11 22 33 44 on any machine.
    Image img(2, 1, 0x11223344u);
    EXPECT_EQ(img.rgba, (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44, 0x11, 0x22, 0x33, 0x44}));
    img.set(1, 0, 1, 2, 3, 4);
    // The picture is 2 by 1, so x = 2, x = -1 and y = 1 each fall just outside. Unchecked, they
    // would land on bytes before or after the pixel data.
    img.set(2, 0, 9, 9, 9, 9);
    img.set(-1, 0, 9, 9, 9, 9);
    img.set(0, 1, 9, 9, 9, 9);
    EXPECT_EQ(img.rgba[4], 1);
    EXPECT_EQ(img.rgba[3], 0x44);
    // (5, 5) clamps to (1, 0), the pixel set above; at() gives each channel divided by 255.
    EXPECT_EQ(img.at(5, 5), Vec4(1, 2, 3, 4) / 255.f);  // clamped to the edge
    // A negative or zero side must give an empty picture, not a negative size turned into a huge
    // allocation.
    EXPECT_TRUE(Image(-3, 4).empty());
    EXPECT_EQ(Image(0, 7).rgba.size(), 0u);
}

TEST(Textures, GeneratedSurfacesTileWithoutSeams) {
    // Across the wrap the colour changes no more than between neighbours inside the picture.
    for (const char* name : {"wood", "woodGrain", "stone"}) {
        const Image& img = findTexture(name)->image();
        // Mean RGB distance between two columns, taken row by row; Vec3 drops the alpha.
        auto columnStep = [&](int a, int b) {
            double sum = 0;
            for (int y = 0; y < img.height; ++y) sum += glm::length(Vec3(img.at(a, y)) - Vec3(img.at(b, y)));
            return sum / img.height;
        };
        auto rowStep = [&](int a, int b) {
            double sum = 0;
            for (int x = 0; x < img.width; ++x) sum += glm::length(Vec3(img.at(x, a)) - Vec3(img.at(x, b)));
            return sum / img.width;
        };
        double inside = 0, insideRows = 0;
        // Dividing each term by the number of neighbouring pairs makes the sum the average step
        // inside the picture.
        for (int i = 0; i + 1 < img.width; ++i) inside += columnStep(i, i + 1) / (img.width - 1);
        for (int i = 0; i + 1 < img.height; ++i) insideRows += rowStep(i, i + 1) / (img.height - 1);
        // The last column meets the first when the picture repeats, and may differ by up to three
        // times the average step. The extra 0.01 lets a flat picture pass, where both sides would
        // otherwise be 0 and the strict comparison would fail.
        EXPECT_LT(columnStep(img.width - 1, 0), inside * 3 + 0.01) << name;
        EXPECT_LT(rowStep(img.height - 1, 0), insideRows * 3 + 0.01) << name;
    }
    // The sky gets brighter-bluer towards the top and stays opaque.
    const Image& sky = findTexture("sky")->image();
    // Row height - 1 is the top, as rows count from the bottom. Blue minus red measures how blue a
    // pixel is apart from its brightness.
    EXPECT_GT(sky.at(0, sky.height - 1).b - sky.at(0, sky.height - 1).r, sky.at(0, 0).b - sky.at(0, 0).r);
    EXPECT_EQ(sky.at(0, 0).a, 1.f);
}

TEST(Meshes, BuiltInShapesAreUnitSizedAndFaceOutwards) {
    for (const char* name : {"box", "sphere", "cylinder", "plane"}) {
        MeshRef m = findMesh(name);
        ASSERT_NE(m, nullptr) << name;
        ASSERT_GT(m->triangleCount(), 0u);
        ASSERT_EQ(m->indices.size() % 3, 0u);
        EXPECT_NEAR(m->boundsMax.x - m->boundsMin.x, 1.f, 1e-5f) << name;
        EXPECT_NEAR(m->boundsMax.z - m->boundsMin.z, 1.f, 1e-5f) << name;
        // The plane is flat, so its height is 0 where the other shapes have 1.
        EXPECT_NEAR(m->boundsMax.y - m->boundsMin.y, std::string(name) == "plane" ? 0.f : 1.f, 1e-5f) << name;
        for (auto& v : m->vertices) {
            EXPECT_NEAR(glm::length(v.normal), 1.f, 1e-4f) << name;
            EXPECT_GE(v.uv.x, 0.f);
            EXPECT_LE(v.uv.y, 1.f);
        }
        int inward = 0;
        for (size_t i = 0; i < m->indices.size(); i += 3) {
            // Must stop the test rather than just report, because the next lines use these indices
            // to read vertices.
            for (int k = 0; k < 3; ++k) ASSERT_LT(m->indices[i + k], m->vertices.size()) << name;
            const auto& a = m->vertices[m->indices[i]];
            const auto& b = m->vertices[m->indices[i + 1]];
            const auto& c = m->vertices[m->indices[i + 2]];
            // For a counter-clockwise triangle this cross product points towards the viewer, so it
            // should agree with the vertex normals. A triangle without area gives 0 and is counted
            // as inward too.
            Vec3 face = glm::cross(b.position - a.position, c.position - a.position);
            if (glm::dot(face, a.normal + b.normal + c.normal) <= 0.f) ++inward;
        }
        EXPECT_EQ(inward, 0) << name << ": triangles wound against their normals";
    }
    EXPECT_EQ(findMesh("box")->triangleCount(), 12u);
    EXPECT_EQ(findMesh("teapot"), nullptr);
}

TEST(DrawList, QuadsShareCommandsUntilTheTextureChanges) {
    // Four quads give 4 * 4 = 16 vertices and 4 * 6 = 24 indices. The first two have no texture
    // and share a command of 12 indices, so the third starts at index 12. The fourth keeps the
    // third's texture but differs in its last flag, which also splits a command.
    DrawList2D list;
    auto tex = findTexture("checker");
    list.quad({0, 0}, {10, 20}, {1, 0, 0, 1});
    list.quad({10, 0}, {20, 20}, {0, 1, 0, 1});
    list.quad({0, 0}, {5, 5}, {1, 1, 1, 1}, tex, {0, 0, 0.5f, 0.5f});
    list.quad({0, 0}, {5, 5}, {1, 1, 1, 1}, tex, {0, 0, 1, 1}, true);  // coverage: its own command
    ASSERT_EQ(list.vertices().size(), 16u);
    ASSERT_EQ(list.indices().size(), 24u);
    ASSERT_EQ(list.commands().size(), 3u);
    EXPECT_EQ(list.commands()[0].indexCount, 12u);
    EXPECT_EQ(list.commands()[1].firstIndex, 12u);
    EXPECT_TRUE(list.commands()[2].alphaTexture);
    // Counter-clockwise from the bottom left, with the uv corners to match.
    EXPECT_EQ(list.vertices()[0].position, Vec2(0, 0));
    EXPECT_EQ(list.vertices()[2].position, Vec2(10, 20));
    // Vertex 10 is 2 * 4 + 2, the third quad's top right corner, whose uv rectangle ends at 0.5.
    EXPECT_EQ(list.vertices()[10].uv, Vec2(0.5f, 0.5f));
    for (size_t i = 0; i < list.indices().size(); i += 3) {
        Vec2 a = list.vertices()[list.indices()[i]].position,
             b = list.vertices()[list.indices()[i + 1]].position,
             c = list.vertices()[list.indices()[i + 2]].position;
        // Twice the triangle's signed area, positive when its corners run counter-clockwise with y
        // up.
        EXPECT_GT((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x), 0.f);
    }
    list.clear();
    EXPECT_TRUE(list.commands().empty() && list.vertices().empty());
}

TEST(DrawList, OverlaysRunInOrderAndCanBeRemoved) {
    std::vector<std::string> seen;
    // Overlays run from the lowest number to the highest, whatever order they were added in: -5,
    // 0, 0, then 10. Those with equal numbers run in the order added, so A comes before B.
    int late = addOverlay(10, [&](DrawList2D&, Vec2) { seen.push_back("late"); });
    int first = addOverlay(
        -5, [&](DrawList2D&, Vec2 size) { seen.push_back("first " + std::to_string(int(size.x))); });
    int sameA = addOverlay(0, [&](DrawList2D&, Vec2) { seen.push_back("A"); });
    int sameB = 0;
    // A drawer that removes a later one: the removed one does not run.
    sameB = addOverlay(0, [&](DrawList2D& l, Vec2) {
        seen.push_back("B");
        // Removes an entry while drawOverlays is still going through them, so that pass has to
        // cope with the set changing under it.
        removeOverlay(late);
        l.quad({0, 0}, {1, 1}, {1, 1, 1, 1});
    });
    DrawList2D list;
    drawOverlays(list, {540, 960});
    EXPECT_EQ(seen, (std::vector<std::string>{"first 540", "A", "B"}));
    // Only B draws anything, one quad, hence one command.
    EXPECT_EQ(list.commands().size(), 1u);
    // The drawers hold references to this test's locals, so they must be gone before it returns,
    // or a later drawOverlays would call into dead variables. The late one was already removed by
    // B.
    for (int id : {first, sameA, sameB}) removeOverlay(id);
    seen.clear();
    drawOverlays(list, {540, 960});
    EXPECT_TRUE(seen.empty());
}

TEST(Screenshots, PngIsWrittenWholeOrNotAtAll) {
    ScratchDir dir;
    Image img(3, 2, 0x000000ffu);
    img.set(0, 1, 255, 0, 0);  // top-left in the picture
    std::string error;
    auto file = dir.path() / "shot.png";
    ASSERT_TRUE(writePng(file, img, error)) << error;
    // Binary mode matters: the signature contains \r\n, which text mode may translate on Windows.
    std::ifstream in(file, std::ios::binary);
    std::string head(8, '\0');
    in.read(head.data(), 8);
    EXPECT_EQ(head, std::string("\x89PNG\r\n\x1a\n", 8));
    // A successful write must leave no partial file beside the picture.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "shot.png.partial"));

    // writePng does not create missing folders: it returns false and puts the reason in error. An
    // empty picture is refused as well.
    EXPECT_FALSE(writePng(dir.path() / "no-folder" / "x.png", img, error));
    EXPECT_NE(error.find("does not exist"), std::string::npos) << error;
    EXPECT_FALSE(writePng(dir.path() / "empty.png", Image(), error));
}
