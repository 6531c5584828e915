// The heads-up display as the player sees it through a level: the level bar's marks follow the
// sub-levels, the boss banner makes its entrance, then waits in a corner where it hides neither
// the boss structure nor the level-won card, and a tap on anything it shows is its own, not a shot.
#include <gtest/gtest.h>

#include <functional>

#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/AnimatedView.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Raycaster.h"
#include "engine/ui/Text.h"
#include "game/stage/BossBanner.h"
#include "tests/game/GameFixture.h"

using namespace engine;
using game::ButtonCanvas;
using scenetest::GameScene;

namespace {

class Hud : public GameScene {
  protected:
    void SetUp() override {
        GameScene::SetUp();
        // The welcome bonus, which holds the cannon until its panel closes, was given long ago.
        stores->secure().setBool("FirstTimeBonus", false);
        input::current().setScreenSize({540.f, 960.f});
    }
    // Every block leaves the platform at once; the stage notices in the next frame.
    void clearSubLevel() {
        std::vector<GameObject*> blocks = world->findAllWithTag("Obstacles");
        for (GameObject* b : blocks) b->setTag("Untagged");
        frames(1);
    }
    // Clears sub-levels until the one asked for is in play.
    void playTo(int subLevel) {
        while (canvas().currentsubLevel < subLevel) {
            clearSubLevel();
            frames(int(canvas().winWait * 60) + 5);
            ASSERT_TRUE(ButtonCanvas::initialized);
        }
    }
    // 'c' cleared, 'p' in play, '.' still to come: how the five marks look.
    std::string marks() {
        std::string out;
        ButtonCanvas& bc = canvas();
        for (auto& m : bc.subLevelsImages) {
            bool big = m->transform().localScale().x > 1.01f;
            if (m->colour == bc.yellow && !big)
                out += 'c';
            else if (m->colour == bc.red && big)
                out += 'p';
            else if (m->colour == bc.grey && !big)
                out += '.';
            else
                out += '?';
        }
        return out;
    }
    static ui::ScreenRect screenRectOf(GameObject& o) {
        return o.getComponent<ui::RectTransform>()->screenRect();
    }
};

bool overlaps(const ui::ScreenRect& a, const ui::ScreenRect& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

}  // namespace

TEST_F(Hud, LevelBarMarksFillAsSubLevelsAreCleared) {
    launch();
    frames(2);
    canvas().Play();
    frames(2);
    ASSERT_EQ(canvas().subLevelsImages.size(), 5u);
    EXPECT_EQ(marks(), "p....");
    playTo(2);
    EXPECT_EQ(marks(), "cp...");
    playTo(5);
    EXPECT_EQ(marks(), "ccccp");
    clearSubLevel();
    frames(2);
    EXPECT_EQ(marks(), "ccccc");  // the level is won
    canvas().NextLevel();
    frames(2);
    EXPECT_EQ(marks(), "p....");
}

TEST_F(Hud, BossBannerEntersThenWaitsClearOfTheStructureAndTheWinCard) {
    launch();
    frames(2);
    canvas().Play();
    frames(2);
    playTo(5);
    GameObject& banner = canvas().bossLevelText->gameObject();
    ASSERT_TRUE(banner.activeInHierarchy());
    auto* entrance = banner.getComponent<game::BossBanner>();
    ASSERT_NE(entrance, nullptr);
    frames(20);
    // The entrance: large, in the lower half of the screen, over the cannon.
    ui::ScreenRect big = screenRectOf(banner);
    EXPECT_LT(big.max.y, 480.f);
    EXPECT_GT(big.size().x, 300.f);

    frames(150);
    ASSERT_TRUE(entrance->settled());
    ui::ScreenRect badge = screenRectOf(banner);
    EXPECT_LT(badge.size().x, big.size().x / 2);
    // Clear of the other corner widgets of the display.
    for (const char* other : {"Canvas/HUD/PauseButton", "Canvas/HUD/LevelBar", "Canvas/HUD/BallPanel",
                              "Canvas/HUD/ScorePanel", "Canvas/HUD/ExtraBalls"})
        EXPECT_FALSE(overlaps(badge, screenRectOf(obj(other)))) << other;
    EXPECT_GE(badge.min.x, 0.f);
    EXPECT_LE(badge.max.x, 540.f);
    // Its text still fits it, at a size of its own rather than a scaled-down entrance.
    auto* text = banner.getComponent<ui::Text>();
    ui::UiNode node = banner.getComponent<ui::RectTransform>()->node();
    const ui::TextLayout& lay = text->layout(node.size());
    EXPECT_LE(lay.size.x, node.size().x - 2 * text->padding.x + 0.01f);
    EXPECT_NEAR(banner.transform().localScale().x, 1.f, 1e-4f);

    // Nothing of the boss structure is behind it.
    render::Camera* cam = render::Camera::main(*world);
    ASSERT_NE(cam, nullptr);
    size_t blocks = 0;
    for (GameObject* b : world->findAllWithTag("Obstacles")) {
        for (auto* r : b->getComponentsInChildren<render::MeshRenderer>()) {
            Vec3 lo, hi;
            r->worldBounds(lo, hi);
            ui::ScreenRect shown{Vec2(1e9f), Vec2(-1e9f)};
            for (int i = 0; i < 8; ++i) {
                Vec3 corner{i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z};
                Vec3 p = cam->worldToScreenPoint(corner);
                shown.min = glm::min(shown.min, Vec2(p));
                shown.max = glm::max(shown.max, Vec2(p));
            }
            ++blocks;
            EXPECT_FALSE(overlaps(badge, shown)) << b->name();
        }
    }
    EXPECT_GT(blocks, 0u);

    // The boss cleared: the card comes up alone.
    clearSubLevel();
    frames(30);
    EXPECT_TRUE(canvas().winPanel->isVisible());
    EXPECT_FALSE(banner.activeInHierarchy());
}

// Whatever the display shows at a moment of play, a tap anywhere on it meets the display's
// raycaster, which keeps the cannon from firing. The shade along the top is the sky's, not a thing
// to tap: shots may go through it.
TEST_F(Hud, EveryGraphicOfTheDisplayTakesTheTapsOnIt) {
    launch();
    frames(2);
    canvas().Play();
    frames(2);
    auto* caster = obj("Canvas/HUD").getComponent<ui::GraphicRaycaster>();
    ASSERT_NE(caster, nullptr);
    auto check = [&](const char* moment) {
        int graphics = 0;
        std::function<void(GameObject&)> visit = [&](GameObject& o) {
            if (!o.activeInHierarchy() || o.name() == "TopShade") return;
            ui::UiNode node;
            if (o.getComponent<ui::Graphic>() && ui::nodeOf(o, ui::Canvas::screenSize(), node)) {
                ++graphics;
                for (float fx : {0.05f, 0.5f, 0.95f})
                    for (float fy : {0.05f, 0.5f, 0.95f}) {
                        Vec2 p = node.toScreen.apply(node.rectMin + node.size() * Vec2(fx, fy));
                        EXPECT_FALSE(caster->raycast(p).empty())
                            << moment << ": a tap on " << o.path() << " at " << p.x << ", " << p.y
                            << " would fire";
                    }
            }
            for (GameObject* c : o.children()) visit(*c);
        };
        visit(obj("Canvas/HUD"));
        EXPECT_GT(graphics, 10) << moment;
    };
    cannon().NumExtraShoots = 2;
    frames(2);
    ASSERT_TRUE(obj("Canvas/HUD/ExtraBalls").activeInHierarchy());
    check("in play with extra balls");
    cannon().NumShoots = 0;
    seconds(canvas().countdownWait + 0.5f);
    ASSERT_TRUE(obj("Canvas/HUD/Countdown").activeInHierarchy());
    check("the countdown");
    cannon().NumShoots = 5;
    frames(2);
    playTo(5);
    frames(20);
    ASSERT_TRUE(canvas().bossLevelText->gameObject().activeInHierarchy());
    check("the boss banner's entrance");
}
