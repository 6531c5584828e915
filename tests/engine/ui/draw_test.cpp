// Drawing: canvases fill the 2D list through their overlays, in hierarchy order and by
// sortOrder, with group alpha, sprites, rotation, and text rasterized at the real pixel size.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/render/DrawList2D.h"
#include "engine/ui/Text.h"

using namespace uitest;

namespace {

// One quad's four vertices, as listed.
struct Quad {
    const render::Vertex2D* v;
    Vec2 min() const {
        return glm::min(glm::min(v[0].position, v[1].position), glm::min(v[2].position, v[3].position));
    }
    Vec2 max() const {
        return glm::max(glm::max(v[0].position, v[1].position), glm::max(v[2].position, v[3].position));
    }
};

std::vector<Quad> quads(const render::DrawList2D& list) {
    std::vector<Quad> out;
    for (size_t i = 0; i + 3 < list.vertices().size(); i += 4) out.push_back({&list.vertices()[i]});
    return out;
}

const render::DrawCommand2D* commandOf(const render::DrawList2D& list, size_t quadIndex) {
    for (auto& c : list.commands())
        if (quadIndex * 6 >= c.firstIndex && quadIndex * 6 < c.firstIndex + c.indexCount) return &c;
    return nullptr;
}

}  // namespace

TEST(Drawing, HierarchyOrderGroupAlphaSpritesAndRotation) {
    UiScene ui({1080, 1920});
    auto sprite = std::make_shared<render::Texture>("ui_test_sprite", render::Image(4, 2));
    render::registerTexture(sprite);

    auto& back = ui.widget("Back", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    back.addComponent<Image>().colour = {0, 0, 0, 1};
    auto& panel = ui.widget("Panel", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 600});
    panel.addComponent<CanvasGroup>().alpha = 0.5f;
    ui.box("Red", &panel, {0, 0}, {100, 100}).colour = {1, 0, 0, 0.8f};
    Image& icon = ui.box("Icon", &panel, {0, 200}, {200, 200});
    icon.sprite = "ui_test_sprite";
    icon.preserveAspect = true;  // a 2:1 sprite in a square: 200 x 100
    ui.box("Off", &panel, {0, 0}, {50, 50}).gameObject().setActive(false);
    ui.box("Disabled", &panel, {0, 0}, {50, 50}).setEnabled(false);
    Image& turned = ui.box("Turned", nullptr, {0, -500}, {200, 100});
    turned.transform().setLocalEulerAngles({0, 0, 90});

    // A second canvas below the first in sortOrder draws before it.
    auto& under = ui.world.createObject("Under");
    under.addComponent<Canvas>().sortOrder = -1;
    ui.box("UnderBox", &under, {0, 0}, {10, 10});

    ui.frame();  // a changed sortOrder takes effect at the frame's late update

    render::DrawList2D list;
    render::drawOverlays(list, {1080, 1920});
    auto q = quads(list);
    ASSERT_EQ(q.size(), 5u);
    EXPECT_TRUE(near(q[0].max() - q[0].min(), {10, 10}));  // Under's box first
    EXPECT_EQ(q[1].v[0].colour, Vec4(0, 0, 0, 1));
    EXPECT_TRUE(near(q[1].max(), {1080, 1920}));
    EXPECT_EQ(q[2].v[0].colour, Vec4(1, 0, 0, 0.4f));  // 0.8 under a half-alpha group

    EXPECT_TRUE(near(q[3].min(), {440, 1110}));
    EXPECT_TRUE(near(q[3].max(), {640, 1210}));
    ASSERT_NE(commandOf(list, 3), nullptr);
    EXPECT_EQ(commandOf(list, 3)->texture, sprite);
    EXPECT_EQ(q[3].v[0].uv, Vec2(0, 0));
    EXPECT_EQ(q[3].v[2].uv, Vec2(1, 1));

    // Turned a quarter: the bottom-left corner is now at the bottom right.
    EXPECT_TRUE(near(q[4].v[0].position, {590, 360}));
    EXPECT_TRUE(near(q[4].min(), {490, 360}));
    EXPECT_TRUE(near(q[4].max(), {590, 560}));

    // Gone with its canvas.
    ui.world.destroyImmediate(under);
    list.clear();
    render::drawOverlays(list, {1080, 1920});
    EXPECT_EQ(quads(list).size(), 4u);
}

TEST(Drawing, TextIsRasterizedAtTheScreenPixelSize) {
    UiScene ui({1080, 2340}, 0.5f);  // 1.104 pixels per unit
    auto& label = ui.widget("Label", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 100});
    auto& text = label.addComponent<Text>();
    text.text = "Hi <i>go</i>";
    text.fontSize = 40;
    text.colour = {1, 1, 0, 1};

    render::DrawList2D list;
    ui.canvas.draw(list, {1080, 2340});
    auto q = quads(list);
    ASSERT_EQ(q.size(), 4u);  // H, i, g, o: no quad for the space
    for (size_t i = 0; i < q.size(); ++i) {
        const render::DrawCommand2D* cmd = commandOf(list, i);
        ASSERT_NE(cmd, nullptr);
        ASSERT_TRUE(cmd->texture);
        EXPECT_TRUE(cmd->alphaTexture);
        EXPECT_EQ(q[i].v[0].colour, Vec4(1, 1, 0, 1));
        // One atlas texel per screen pixel, on whole pixels.
        float texels = (q[i].v[2].uv.y - q[i].v[0].uv.y) * float(cmd->texture->height());
        EXPECT_NEAR(q[i].max().y - q[i].min().y, texels, 1e-3f);
        if (i < 2) {
            EXPECT_NEAR(q[i].v[0].position.x, std::round(q[i].v[0].position.x), 1e-3f);
            EXPECT_EQ(q[i].v[0].position.x, q[i].v[3].position.x);  // upright
        } else {
            EXPECT_GT(q[i].v[3].position.x, q[i].v[0].position.x);  // italic leans right
        }
    }
    // The atlas has the glyphs' coverage in it.
    const render::Image& page = commandOf(list, 0)->texture->image();
    bool inked = false;
    for (size_t i = 3; i < page.rgba.size() && !inked; i += 4) inked = page.rgba[i] > 128;
    EXPECT_TRUE(inked);
}

namespace {

struct FitCase {
    const char* name;
    std::string text;
    Vec2 box;
    Vec2 padding;
    bool wrapping;
    float minFontSize;
    float expectSize;  // 0: smaller than the 60 asked for, more than the minimum
};

class BestFit : public ::testing::TestWithParam<FitCase> {};

}  // namespace

TEST_P(BestFit, InkStaysInsideThePaddedBox) {
    const FitCase& c = GetParam();
    UiScene ui({540, 960}, 0.f);  // half a pixel per unit: the sizes the game draws at
    auto& label = ui.widget("Label", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, c.box);
    auto& text = label.addComponent<Text>();
    text.text = c.text;
    text.fontSize = 60;
    text.bold = true;
    text.alignment = TextAnchor::MiddleCenter;
    text.wrapping = c.wrapping;
    text.bestFit = true;
    text.minFontSize = c.minFontSize;
    text.padding = c.padding;

    render::DrawList2D list;
    ui.canvas.draw(list, {540, 960});
    auto q = quads(list);
    ASSERT_FALSE(q.empty());
    if (c.expectSize > 0.f) {
        EXPECT_FLOAT_EQ(text.shownFontSize(), c.expectSize);
    } else {
        EXPECT_LT(text.shownFontSize(), 60.f);
        EXPECT_GT(text.shownFontSize(), c.minFontSize);
        // As large as fits: a tenth bigger would not.
        Vec2 room = c.box - 2.f * c.padding;
        Vec2 bigger =
            layoutText(parseRichText(c.text, TextStyle{true, false, {}, text.shownFontSize() * 1.1f}),
                       {room, TextAnchor::MiddleCenter, c.wrapping, 1.f})
                .size;
        EXPECT_TRUE(bigger.x > room.x || bigger.y > room.y);
    }
    if (c.expectSize == c.minFontSize) return;  // at the floor the text may overflow
    // The padded box on the screen, with a pixel for antialiasing.
    Vec2 centre{270, 480};
    Vec2 half = (c.box * 0.5f - c.padding) * 0.5f;
    for (auto& quad : q) {
        EXPECT_GE(quad.min().x, centre.x - half.x - 1.f) << c.name;
        EXPECT_LE(quad.max().x, centre.x + half.x + 1.f) << c.name;
        EXPECT_GE(quad.min().y, centre.y - half.y - 1.f) << c.name;
        EXPECT_LE(quad.max().y, centre.y + half.y + 1.f) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Labels, BestFit,
    ::testing::Values(
        FitCase{"fits", "PLAY", {400, 120}, {10, 5}, false, 20, 60},
        FitCase{"too wide", "PLUS DE BOULETS", {300, 100}, {12, 6}, false, 20, 0},
        FitCase{"too tall", "OK", {300, 40}, {0, 0}, false, 10, 0},
        FitCase{"padding alone", "NOCHMAL", {300, 120}, {40, 10}, false, 10, 0},
        FitCase{"rich sizes", "<size=90>+5</size> KUGELN", {320, 110}, {8, 4}, false, 10, 0},
        FitCase{"wraps", "a quick rating helps a lot, thank you so much", {420, 150}, {0, 0}, true, 10, 0},
        FitCase{"floor", "PLUS DE BOULETS", {80, 100}, {0, 0}, false, 30, 30}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

TEST(BestFitCache, ShrinksAgainWhenTheTextOrTheBoxChanges) {
    Text t;
    t.fontSize = 60;
    t.bestFit = true;
    t.wrapping = false;
    t.text = "SPIELEN";
    t.layout({1000, 100});
    EXPECT_FLOAT_EQ(t.shownFontSize(), 60);
    t.layout({150, 100});
    float narrow = t.shownFontSize();
    EXPECT_LT(narrow, 60);
    t.text = "SPIELEN SPIELEN";
    t.layout({150, 100});
    EXPECT_LT(t.shownFontSize(), narrow);
    t.bestFit = false;
    t.layout({150, 100});
    EXPECT_FLOAT_EQ(t.shownFontSize(), 60);
}

// A world set aside while another runs (the session while a kept run plays back) keeps its
// canvases enabled; only the current world's interface is drawn, and the older one's comes back
// when the newer goes.
TEST(Drawing, OnlyTheCurrentWorldsInterfaceIsDrawn) {
    UiScene session;
    session.box("SessionBox", nullptr, {0, 0}, {100, 100});
    render::DrawList2D list;
    {
        UiScene playback;
        playback.box("PlaybackBox", nullptr, {0, 0}, {40, 40});
        render::drawOverlays(list, {1080, 1920});
        auto q = quads(list);
        ASSERT_EQ(q.size(), 1u);
        EXPECT_TRUE(near(q[0].max() - q[0].min(), {40, 40}));
    }
    list.clear();
    render::drawOverlays(list, {1080, 1920});
    auto q = quads(list);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_TRUE(near(q[0].max() - q[0].min(), {100, 100}));
}
