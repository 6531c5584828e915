// The raycaster: raycast-target graphics of active, visible objects under a point, topmost first.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/ui/Text.h"

using namespace uitest;

namespace {

// Builds canvases of 1080 by 1920 units and checks which graphics a point hits and in what order.
// The helper turns the hit list into object names, so an expectation shows both the membership and
// the topmost-first order. The first test keeps one scene and changes it step by step, so each
// later check depends on the state the earlier steps left behind. The second sets two canvases
// against each other through the static query, which takes no particular caster.
std::vector<std::string> names(const std::vector<Graphic*>& hits) {
    std::vector<std::string> out;
    for (auto* g : hits) out.push_back(g->gameObject().name());
    return out;
}

using Names = std::vector<std::string>;

}  // namespace

TEST(Raycast, ListsOnlyTargetsOfVisibleActiveObjectsTopmostFirst) {
    UiScene ui({1080, 1920});
    GraphicRaycaster& caster = *ui.root.getComponent<GraphicRaycaster>();
    const Vec2 centre{540, 960};

    Image& back =
        ui.widget("Back", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}).addComponent<Image>();
    back.raycastTarget = false;
    auto& panelObj = ui.box("Panel", nullptr, {0, 0}, {800, 800}).gameObject();
    Image& button = ui.box("Button", &panelObj, {0, 0}, {300, 100});
    button.gameObject().addComponent<Text>().text = "Play";  // text takes no touches by default
    // The next four boxes share the button's place and size and are added after it, so any that
    // was wrongly accepted would show up in the list at the centre.
    ui.box("Inactive", nullptr, {0, 0}, {300, 100}).gameObject().setActive(false);
    ui.box("Disabled", nullptr, {0, 0}, {300, 100}).setEnabled(false);
    ui.box("Faded", nullptr, {0, 0}, {300, 100}).gameObject().addComponent<CanvasGroup>().alpha = 0.f;
    ui.box("Passive", nullptr, {0, 0}, {300, 100}).gameObject().addComponent<CanvasGroup>().blocksRaycasts =
        false;
    ui.box("Aside", nullptr, {300, 0}, {100, 100});

    EXPECT_EQ(names(caster.raycast(centre)), (Names{"Button", "Panel"}));
    // The panel spans x 140 to 940 and the button only 390 to 690, so x 840 misses the button but
    // hits the panel and the later box lying over it.
    EXPECT_EQ(names(caster.raycast({540 + 300, 960})), (Names{"Aside", "Panel"}));
    EXPECT_TRUE(caster.raycast({10, 10}).empty());  // only the background, which is no target
    EXPECT_TRUE(GraphicRaycaster::isPointerOverUI(centre));
    EXPECT_FALSE(GraphicRaycaster::isPointerOverUI({10, 10}));

    // A group above hides everything in it; a parent switched off takes its children along.
    auto& group = panelObj.addComponent<CanvasGroup>();
    group.blocksRaycasts = false;
    EXPECT_EQ(names(caster.raycast(centre)), Names{});
    group.blocksRaycasts = true;
    group.alpha = 0.f;
    EXPECT_EQ(names(caster.raycast(centre)), Names{});
    group.alpha = 1.f;
    panelObj.setActive(false);
    EXPECT_EQ(names(caster.raycast(centre)), Names{});

    // Rotated graphics are hit on their turned shape.
    panelObj.setActive(true);
    auto& bar = ui.box("Bar", nullptr, {0, -600}, {400, 40});
    bar.transform().setLocalEulerAngles({0, 0, 90});
    // Turned by 90 degrees, the bar covers x 520 to 560 and y 160 to 560. The point at y 510 is
    // inside only because of the turn, and the next one, at x 690, would hit only the unturned
    // bar. The panel, active again, starts at y 560 and stays clear of both.
    EXPECT_EQ(names(caster.raycast({540, 360 + 150})), Names{"Bar"});
    EXPECT_TRUE(caster.raycast({540 + 150, 360}).empty());
}

TEST(Raycast, HigherSortOrderCanvasIsOnTop) {
    UiScene ui({1080, 1920});
    ui.box("Low", nullptr, {0, 0}, {200, 200});
    auto& popup = ui.world.createObject("Popup");
    popup.addComponent<Canvas>().sortOrder = 10;
    popup.addComponent<GraphicRaycaster>();
    Image& high = ui.box("High", &popup, {0, 0}, {200, 200});

    EXPECT_EQ(GraphicRaycaster::topmostAt({540, 960}), &high);
    // Only the sort order changes, so the swapped result cannot come from the order of creation.
    popup.getComponent<Canvas>()->sortOrder = -10;
    EXPECT_EQ(GraphicRaycaster::topmostAt({540, 960})->gameObject().name(), "Low");
}
