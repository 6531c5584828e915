// The interface canvas follows the screen's width on tall phones and its height elsewhere, and at
// every screen the game is played on, each view's buttons and pictures are whole on the screen and
// no two buttons of a view lie over each other.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ui/AnimatedView.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "game/presentation/ScaleCanvas.h"
#include "tests/game/GameFixture.h"

using namespace engine;
using game::ScaleCanvas;
using scenetest::GameScene;

TEST(ScaleCanvasChoice, TallPhonesFollowTheWidthEveryOtherShapeTheHeight) {
    struct Case {
        Vec2 screen;
        float match;
    };
    // The border lies at exactly twice as tall as wide, and belongs to the tall side: 2160 / 1080
    // is 2 and gives 0, while 2159 / 1080 falls just short and gives 1. A screen of no size must
    // also give an answer, the height.
    for (Case c : {Case{{1080, 2340}, 0.f}, Case{{1080, 2160}, 0.f}, Case{{1080, 2159}, 1.f},
                   Case{{1080, 1920}, 1.f}, Case{{1440, 2560}, 1.f}, Case{{1536, 2048}, 1.f},
                   Case{{1920, 1080}, 1.f}, Case{{540, 960}, 1.f}, Case{{0, 0}, 1.f}})
        EXPECT_EQ(ScaleCanvas::matchFor(c.screen), c.match) << c.screen.x << " x " << c.screen.y;
}

namespace {

// Only 1080 x 2340 is tall enough to follow the width. 540 x 960 and 1080 x 1920 are one shape at
// two sizes, and the last is wider than tall.
const Vec2 kScaleScreens[] = {{540, 960}, {1080, 2340}, {1080, 1920}, {1536, 2048}, {1920, 1080}};

// Rectangles must share more than one pixel on both axes to count. Spans 0..100 and 99..200 only
// touch, as 99 < 99 fails; 98..200 overlaps the first.
bool rectsOverlap(const ui::ScreenRect& a, const ui::ScreenRect& b) {
    return a.min.x < b.max.x - 1.f && b.min.x < a.max.x - 1.f && a.min.y < b.max.y - 1.f &&
           b.min.y < a.max.y - 1.f;
}
std::string describe(const ui::ScreenRect& r) {
    std::ostringstream s;
    s << "x " << r.min.x << ".." << r.max.x << " y " << r.min.y << ".." << r.max.y;
    return s.str();
}

class Layout : public GameScene {
  protected:
    // Every active graphic and button under `root`, not looking into the views named in `skip`.
    void collect(GameObject& root, const std::vector<std::string>& skip, std::vector<GameObject*>& graphics,
                 std::vector<GameObject*>& buttons) {
        std::function<void(GameObject&)> walk = [&](GameObject& o) {
            // Looking at the object's own flag is enough, because the walk comes down from the
            // root and turns back at the first inactive object.
            if (!o.activeSelf()) return;
            for (auto& s : skip)
                if (o.name() == s) return;
            // The two tests are independent: a button with a picture on the same object goes into
            // both lists.
            if (o.getComponent<ui::Graphic>()) graphics.push_back(&o);
            if (o.getComponent<ui::Button>()) buttons.push_back(&o);
            for (auto* c : o.children()) walk(*c);
        };
        walk(root);
    }
    void check(const std::string& view, Vec2 screen, const std::vector<std::string>& skip = {}) {
        GameObject& root = obj(view);
        // The view is put up at once, without its animation, since a rectangle measured halfway
        // would be wrong. It is not hidden afterwards, which does no harm as only what lies under
        // this root is measured.
        if (auto* v = root.getComponent<ui::AnimatedView>()) v->showNow();
        frames(2);
        std::vector<GameObject*> graphics, buttons;
        collect(root, skip, graphics, buttons);
        // Without this a view whose buttons were not found would pass the overlap check with
        // nothing compared.
        ASSERT_FALSE(buttons.empty()) << view;
        const std::string where =
            " (" + view + ", " + std::to_string(int(screen.x)) + " x " + std::to_string(int(screen.y)) + ")";
        for (GameObject* g : graphics) {
            ui::ScreenRect r = g->getComponent<ui::RectTransform>()->screenRect();
            // One pixel of slack on each side allows for rounding: on a screen 1080 wide a right
            // edge at 1081 still passes.
            EXPECT_TRUE(r.min.x >= -1.f && r.min.y >= -1.f && r.max.x <= screen.x + 1.f &&
                        r.max.y <= screen.y + 1.f)
                << g->path() << " is cut off at " << describe(r) << where;
        }
        // Starting j after i takes each pair once and never a button against itself; four buttons
        // make six pairs.
        for (size_t i = 0; i < buttons.size(); ++i)
            for (size_t j = i + 1; j < buttons.size(); ++j) {
                auto a = buttons[i]->getComponent<ui::RectTransform>()->screenRect();
                auto b = buttons[j]->getComponent<ui::RectTransform>()->screenRect();
                EXPECT_FALSE(rectsOverlap(a, b)) << buttons[i]->path() << " " << describe(a) << " lies over "
                                                 << buttons[j]->path() << " " << describe(b) << where;
            }
    }
};

}  // namespace

TEST_F(Layout, EveryViewIsWholeAndItsButtonsApartOnEveryScreen) {
    for (Vec2 screen : kScaleScreens) {
        // The size is set before launch(), so that the scene comes up already scaled for this
        // screen.
        input::current().setScreenSize(screen);
        game::ButtonCanvas::resetStatics();
        game::CannonController::resetStatics();
        launch();
        frames(2);
        EXPECT_EQ(obj("Canvas").getComponent<ui::CanvasScaler>()->matchWidthOrHeight,
                  ScaleCanvas::matchFor(screen));
        check("Canvas/MainMenu", screen);
        check("Canvas/SettingsPanel", screen);
        check("Canvas/LanguagePanel", screen);
        canvas().Play();
        frames(30);
        // The pause panel is part of the HUD's tree but a view of its own, so its buttons are left
        // out here and measured by themselves in the next call.
        check("Canvas/HUD", screen, {"PausePanel", "Countdown", "BossBanner"});
        check("Canvas/HUD/PausePanel", screen);
    }
}
