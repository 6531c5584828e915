// Buttons: a press that starts and ends on the button fires onClick once; nothing fires when the
// button cannot be pressed or something else is on top.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/ui/Automation.h"
#include "engine/ui/Text.h"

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

// Where the console's click taps: the button's centre, unless no finger could press it there.
TEST(Button, AFingerPressesAtTheCentreOrIsToldWhatIsInTheWay) {
    struct Case {
        const char* name;
        void (*prepare)(ButtonScene&);
        const char* says;  // empty: pressable at the centre
    };
    const Case cases[] = {
        {"in the open", [](ButtonScene&) {}, ""},
        {"covered",
         [](ButtonScene& ui) {
             ui.box("Cover", nullptr, {180, 90}, {200, 200});
         },
         "covered at"},
        {"text that takes no touch",
         [](ButtonScene& ui) {
             auto& label = ui.widget("Label", &ui.image.gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f},
                                     {0.5f, 0.5f}, {0, 0}, {100, 40});
             label.addComponent<Text>();
             label.addComponent<Button>();
         },
         "lands on 'Root/Play' beneath it"},
        {"off the screen",
         [](ButtonScene& ui) {
             ui.image.gameObject().getComponent<RectTransform>()->anchoredPosition = {0, 1200};
         },
         "off the screen"},
        {"not interactable", [](ButtonScene& ui) { ui.button.interactable = false; }, "not interactable"},
    };
    for (const Case& c : cases) {
        ButtonScene ui;
        ui.image.gameObject().getComponent<RectTransform>()->anchoredPosition = {200, 100};
        c.prepare(ui);
        ui.frame();
        GameObject& target =
            ui.world.find("Root/Play/Label") ? *ui.world.find("Root/Play/Label") : ui.image.gameObject();
        std::string error;
        auto at = fingerPoint(target, error);
        if (!*c.says) {
            ASSERT_TRUE(at) << c.name << ": " << error;
            EXPECT_TRUE(near(*at, {740, 1060})) << c.name;
            ui.tap(*at, *at);
            EXPECT_EQ(ui.clicks, 1) << c.name;
        } else {
            EXPECT_FALSE(at) << c.name;
            EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
        }
    }
    // Any interface object's centre is on the screen where it is drawn, pivot and anchors aside.
    ButtonScene ui;
    GameObject& corner = ui.widget("Corner", nullptr, {1, 1}, {1, 1}, {1, 1}, {-20, -20}, {100, 60});
    EXPECT_TRUE(near(*screenCentre(corner), {1080 - 70, 1920 - 50}));
    EXPECT_FALSE(screenCentre(ui.world.createObject("Loose")));
}
