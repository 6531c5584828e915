// Views that show and hide with animation, on real time so they work while the game is paused;
// and a menu scene file that wires a button to a view by name.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/core/Scene.h"
#include "engine/ui/AnimatedView.h"
#include "engine/ui/Automation.h"
#include "engine/ui/Text.h"

using namespace uitest;

namespace {

struct ViewScene : UiScene {
    Image& panel = box("Panel", nullptr, {0, 0}, {600, 600});
    AnimatedView& view = panel.gameObject().addComponent<AnimatedView>();
    GameObject& object = panel.gameObject();
    GraphicRaycaster& caster = *root.getComponent<GraphicRaycaster>();

    ViewScene() {
        view.startVisible = false;
        world.setTimeScale(0.f);  // paused: the animation must still run
        frame();
    }
    CanvasGroup& group() { return *object.getComponent<CanvasGroup>(); }
    float scale() const { return object.transform().localScale().x; }
};

const Vec2 kCentre{540, 960};

}  // namespace

TEST(AnimatedView, ShowAndHideEndInTheRightStateWhilePaused) {
    ViewScene ui;
    EXPECT_FALSE(ui.object.activeSelf());
    EXPECT_FALSE(ui.view.isVisible());

    ui.view.show();
    EXPECT_TRUE(ui.object.activeInHierarchy());
    EXPECT_TRUE(ui.view.isVisible());
    EXPECT_FALSE(ui.group().interactable);
    ui.run(0.1f);
    EXPECT_TRUE(ui.view.isAnimating());
    EXPECT_TRUE(ui.view.isVisible());
    EXPECT_GT(ui.group().alpha, 0.f);
    EXPECT_LT(ui.group().alpha, 1.f);
    EXPECT_GT(ui.scale(), 0.8f);
    EXPECT_LT(ui.scale(), 1.f);
    EXPECT_FALSE(ui.caster.raycast(kCentre).empty());  // it already blocks touches meant for the game

    ui.run(0.2f);
    EXPECT_EQ(ui.view.state(), AnimatedView::State::Shown);
    EXPECT_FLOAT_EQ(ui.group().alpha, 1.f);
    EXPECT_FLOAT_EQ(ui.scale(), 1.f);
    EXPECT_TRUE(ui.group().interactable);
    EXPECT_TRUE(ui.group().blocksRaycasts);

    ui.view.hide();
    EXPECT_FALSE(ui.view.isVisible());
    EXPECT_TRUE(ui.object.activeSelf());  // still fading out
    EXPECT_TRUE(ui.caster.raycast(kCentre).empty());
    ui.run(0.3f);
    EXPECT_FALSE(ui.object.activeSelf());
    EXPECT_EQ(ui.view.state(), AnimatedView::State::Hidden);
    EXPECT_EQ(ui.world.time().time, 0.0);  // all of it on real time
}

TEST(AnimatedView, HideDuringShowTurnsBackFromWhereItIs) {
    ViewScene ui;
    ui.view.show();
    ui.run(0.1f);
    float reached = ui.view.progress();
    ui.view.hide();
    ui.frame();
    EXPECT_LT(ui.view.progress(), reached);
    ui.run(0.11f);  // back out in the time it took to come in
    EXPECT_FALSE(ui.object.activeSelf());

    // And by name, as events and scripts call it.
    EXPECT_TRUE(reflect::call(ui.view, "Show", {}));
    EXPECT_TRUE(ui.view.isVisible());
    ui.run(0.3f);
    EXPECT_EQ(ui.object.sendMessage("Hide"), 1);
    EXPECT_FALSE(ui.view.isVisible());
}

TEST(AnimatedView, StartsVisibleByDefaultAndShowsWhenSwitchedOnDirectly) {
    UiScene ui;
    auto& o = ui.box("Hud", nullptr, {0, 0}, {100, 100}).gameObject();
    auto& view = o.addComponent<AnimatedView>();
    ui.frame();
    EXPECT_TRUE(view.isVisible());
    EXPECT_FLOAT_EQ(o.getComponent<CanvasGroup>()->alpha, 1.f);

    view.hideNow();
    EXPECT_FALSE(o.activeSelf());
    o.setActive(true);  // by a plain switch, not show()
    EXPECT_TRUE(view.isVisible());
    EXPECT_FLOAT_EQ(o.getComponent<CanvasGroup>()->alpha, 1.f);
}

// A panel kept switched off in the scene file wakes up for the first time when code switches it on;
// it must stay on and show, not hide itself as a view that starts hidden does at load.
TEST(MenuScene, APanelSwitchedOnByCodeAppearsAndHearsShow) {
    UiScene ui;
    scene::load(ui.world, std::filesystem::path(TUMBRELIX_TEST_DATA) / "data" / "menu.json");
    ui.frame();
    GameObject* prompt = findAnyObject(ui.world, "Canvas/Prompt");
    ASSERT_NE(prompt, nullptr);
    EXPECT_FALSE(prompt->activeSelf());

    prompt->setActive(true);
    prompt->sendMessage("Show");
    EXPECT_TRUE(prompt->activeSelf());
    EXPECT_EQ(viewVisible(*prompt), true);
    ui.run(0.3f);
    EXPECT_TRUE(prompt->activeSelf());
    EXPECT_FLOAT_EQ(prompt->getComponent<CanvasGroup>()->alpha, 1.f);
    EXPECT_FALSE(findAnyObject(ui.world, "Canvas/Menu")->activeSelf());  // hidden at load, still hidden
}

// Only the object switched on appears: a hidden view inside it stays hidden until asked, as at load.
TEST(MenuScene, AViewInsideAPanelSwitchedOnByCodeStaysHidden) {
    UiScene ui;
    scene::load(ui.world, std::filesystem::path(TUMBRELIX_TEST_DATA) / "data" / "menu.json");
    ui.frame();
    GameObject* sheet = findAnyObject(ui.world, "Canvas/Sheet");
    ASSERT_NE(sheet, nullptr);
    sheet->setActive(true);
    ui.run(0.3f);
    GameObject* details = findAnyObject(ui.world, "Canvas/Sheet/Details");
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(viewVisible(*details), false);
    EXPECT_FALSE(details->activeSelf());
    details->getComponent<AnimatedView>()->show();
    ui.run(0.3f);
    EXPECT_EQ(viewVisible(*details), true);
}

TEST(MenuScene, FieldsByNameAndAButtonThatOpensAView) {
    UiScene ui;  // the fixture's own canvas sits alongside the loaded one
    scene::load(ui.world, std::filesystem::path(TUMBRELIX_TEST_DATA) / "data" / "menu.json");
    ui.frame();

    GameObject* menu = findAnyObject(ui.world, "Canvas/Menu");
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->activeSelf());
    EXPECT_EQ(viewVisible(*menu), false);
    auto* label = ui.world.find("Canvas/Play/Label")->getComponent<Text>();
    EXPECT_EQ(label->alignment, TextAnchor::MiddleCenter);
    EXPECT_FLOAT_EQ(label->lineSpacing, 1.2f);
    auto* play = ui.world.find("Canvas/Play")->getComponent<Button>();
    EXPECT_EQ(play->graphic(), ui.world.find("Canvas/Play")->getComponent<Image>());

    // The play button sits 200 units above the bottom centre.
    ui.tap({540, 260}, {540, 260});
    EXPECT_EQ(viewVisible(*menu), true);
    ui.run(0.3f);

    std::string error;
    GameObject* close = findAnyObject(ui.world, "Canvas/Menu/Close");
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(clickButton(*close, error)) << error;
    EXPECT_EQ(viewVisible(*menu), false);
    EXPECT_FALSE(clickButton(*close, error));  // fading out: no second press
    EXPECT_NE(error.find("cannot be pressed"), std::string::npos);
    EXPECT_FALSE(clickButton(*menu, error));
    EXPECT_NE(error.find("no button"), std::string::npos);
    ui.run(0.3f);
    EXPECT_FALSE(menu->activeSelf());
}
