// Canvas scaling and rectangle layout: anchors, pivots, stretching, nesting, Transform scale and
// rotation, on phone screens of different shapes.
#include <gtest/gtest.h>

#include "UiTestSupport.h"

using namespace uitest;

namespace {

struct ScaleCase {
    Vec2 screen;
    float match;
    float factor;
    Vec2 min, max;  // the bottom-centre button, pixels
};

class ScalerLayout : public ::testing::TestWithParam<ScaleCase> {};

}  // namespace

// A 400 x 120 button anchored at the bottom centre, 200 units up.
TEST_P(ScalerLayout, AnchoredButtonLandsWhereTheScaleFactorPutsIt) {
    const ScaleCase& c = GetParam();
    UiScene ui(c.screen, c.match);
    auto& button =
        ui.widget("Play", nullptr, {0.5f, 0.f}, {0.5f, 0.f}, {0.5f, 0.f}, {0.f, 200.f}, {400.f, 120.f});

    EXPECT_NEAR(ui.canvas.scaleFactor(), c.factor, 1e-4f);
    ScreenRect r = button.getComponent<RectTransform>()->screenRect();
    EXPECT_TRUE(near(r.min, c.min));
    EXPECT_TRUE(near(r.max, c.max));
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ScalerLayout,
    ::testing::Values(
        // The reference screen: one unit is one pixel.
        ScaleCase{{1080, 1920}, 0.5f, 1.f, {340, 200}, {740, 320}},
        // A taller phone: the blend of log(1) and log(2340/1920) is sqrt(1.21875).
        ScaleCase{{1080, 2340}, 0.5f, 1.103970f, {319.206f, 220.794f}, {760.794f, 353.271f}},
        ScaleCase{{1080, 2340}, 0.f, 1.f, {340, 200}, {740, 320}},
        // Landscape: width and height pull equally apart, so the blend is exactly 1 (a linear
        // blend would give 1.17).
        ScaleCase{{1920, 1080}, 0.5f, 1.f, {760, 200}, {1160, 320}},
        ScaleCase{{1920, 1080}, 0.f, 1.777778f, {604.444f, 355.556f}, {1315.556f, 568.889f}},
        ScaleCase{{1920, 1080}, 1.f, 0.5625f, {847.5f, 112.5f}, {1072.5f, 180.f}}));

TEST(Layout, CornerAnchorFollowsTheScreenEdge) {
    UiScene ui({1080, 2340}, 0.5f);
    auto& pause = ui.widget("Pause", nullptr, {1, 1}, {1, 1}, {1, 1}, {-20, -20}, {100, 100});
    ScreenRect r = pause.getComponent<RectTransform>()->screenRect();
    const float f = 1.103970f;
    EXPECT_TRUE(near(r.max, {1080 - 20 * f, 2340 - 20 * f}));
    EXPECT_TRUE(near(r.size(), {100 * f, 100 * f}));
}

TEST(Layout, ChildrenFollowStretchedParentsAndTheirScaleAndRotation) {
    UiScene ui({1080, 1920});
    // Stretched to the canvas less 100 units on each side: (100, 100) - (980, 1820).
    auto& panel = ui.widget("Panel", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-200, -200});
    auto& corner = ui.widget("Corner", &panel, {0, 0}, {0, 0}, {0, 0}, {10, 10}, {100, 50});
    auto* panelRt = panel.getComponent<RectTransform>();
    auto* cornerRt = corner.getComponent<RectTransform>();
    EXPECT_TRUE(near(panelRt->screenRect().min, {100, 100}));
    EXPECT_TRUE(near(panelRt->screenRect().max, {980, 1820}));
    EXPECT_TRUE(near(cornerRt->screenRect().min, {110, 110}));
    EXPECT_TRUE(near(cornerRt->rectSize(), {100, 50}));

    // Half scale about the panel's pivot (the screen centre) carries the child along.
    panel.transform().setLocalScale({0.5f, 0.5f, 1.f});
    EXPECT_TRUE(near(panelRt->screenRect().min, {320, 530}));
    EXPECT_TRUE(near(cornerRt->screenRect().min, {325, 535}));
    EXPECT_TRUE(near(cornerRt->screenRect().max, {375, 560}));
    EXPECT_TRUE(near(cornerRt->rectSize(), {100, 50}));  // its own size is unchanged

    // A quarter turn about the pivot: a 200 x 100 box stands up, its bottom-left corner goes right.
    auto& bar = ui.widget("Bar", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100});
    bar.transform().setLocalEulerAngles({0, 0, 90});
    auto* barRt = bar.getComponent<RectTransform>();
    EXPECT_TRUE(near(barRt->screenRect().min, {490, 860}));
    EXPECT_TRUE(near(barRt->screenRect().max, {590, 1060}));
    EXPECT_TRUE(near(barRt->node().corners()[0], {590, 860}));
}
