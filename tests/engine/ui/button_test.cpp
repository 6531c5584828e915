// Buttons: a press that starts and ends on the button fires onClick once; nothing fires when the
// button cannot be pressed or something else is on top.
#include <gtest/gtest.h>

#include "UiTestSupport.h"

using namespace uitest;

namespace {

struct ButtonScene : UiScene {
    Image& image = box("Play", nullptr, {0, 0}, {400, 120});
    Button& button = image.gameObject().addComponent<Button>();
    int clicks = 0;
    ButtonScene() {
        button.onClick.addCallback([this] { ++clicks; });
    }
};

const Vec2 kOn{540, 960};
const Vec2 kOff{540, 1500};

struct Gesture {
    Vec2 down, up;
    int clicks;
};

}  // namespace

TEST(Button, FiresOnlyForAPressThatStartsAndEndsOnIt) {
    for (const Gesture& g : {Gesture{kOn, kOn, 1}, Gesture{kOn, kOff, 0}, Gesture{kOff, kOn, 0}}) {
        ButtonScene ui;
        ui.tap(g.down, g.up);
        EXPECT_EQ(ui.clicks, g.clicks) << "down " << g.down.y << " up " << g.up.y;
        ui.frame();  // no second fire on later frames
        EXPECT_EQ(ui.clicks, g.clicks);
    }
}

TEST(Button, PressedAndDisabledLooksTintTheTargetGraphic) {
    ButtonScene ui;
    ui.press(kOn);
    EXPECT_TRUE(ui.button.isPressed());
    EXPECT_EQ(ui.image.tint, ui.button.pressedColour);
    ui.release(kOn);
    EXPECT_EQ(ui.image.tint, ui.button.normalColour);
    ui.button.interactable = false;
    ui.frame();
    EXPECT_EQ(ui.image.tint, ui.button.disabledColour);
}

TEST(Button, NothingFiresWhenItCannotBePressedOrIsCovered) {
    {
        ButtonScene ui;
        ui.button.interactable = false;
        ui.tap(kOn, kOn);
        ui.button.click();
        EXPECT_EQ(ui.clicks, 0);
        EXPECT_FALSE(ui.button.press());
    }
    {
        ButtonScene ui;  // a view above that is not interactable (a menu still fading in)
        ui.root.addComponent<CanvasGroup>().interactable = false;
        ui.tap(kOn, kOn);
        ui.button.click();
        EXPECT_EQ(ui.clicks, 0);
    }
    {
        ButtonScene ui;  // a popup image on top takes the press; one that is no target does not
        Image& cover = ui.box("Cover", nullptr, {0, 0}, {1000, 1000});
        ui.tap(kOn, kOn);
        EXPECT_EQ(ui.clicks, 0);
        cover.raycastTarget = false;
        ui.tap(kOn, kOn);
        EXPECT_EQ(ui.clicks, 1);
    }
    {
        ButtonScene ui;  // interactable again between press and release: the press was refused
        ui.button.interactable = false;
        ui.press(kOn);
        ui.button.interactable = true;
        ui.release(kOn);
        EXPECT_EQ(ui.clicks, 0);
    }
}

TEST(Button, ClickByNameAsTheConsoleSendsIt) {
    ButtonScene ui;
    EXPECT_EQ(ui.image.gameObject().sendMessage("Click"), 1);
    EXPECT_EQ(ui.clicks, 1);
    ui.image.gameObject().setActive(false);
    EXPECT_EQ(ui.image.gameObject().sendMessage("Click"), 0);
    ui.button.click();  // a direct call on an inactive button is refused too
    EXPECT_EQ(ui.clicks, 1);
}
