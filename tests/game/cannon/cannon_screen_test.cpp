// The cannon screen of the real game scene: pressing a cannon stores it, moves the one highlight,
// shows its model and card at once, and makes the next shot use its entries; the balance and the
// score never move.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/AnimatedView.h"
#include "engine/ui/Automation.h"
#include "engine/ui/Text.h"
#include "game/abilities/AbilityAssets.h"
#include "game/cannon/CannonSelect.h"
#include "tests/game/GameFixture.h"

using namespace engine;

namespace {

class CannonScreen : public GameFixture {
  protected:
    CannonScreen() : GameFixture({540, 960}, false) {}
    void open() {
        frames(5);  // the scene's start-up shows the main menu first
        press("Canvas/MainMenu/CannonsButton");
        frames(40);
    }
    void press(const std::string& path) {
        std::string error;
        ASSERT_TRUE(ui::clickButton(obj(path), error)) << path << ": " << error;
        frames(2);
    }
    std::string button(int n) { return "Canvas/CannonPanel/CannonButtons/Cannon" + std::to_string(n); }
    std::vector<int> highlighted() {
        std::vector<int> on;
        for (int n = 1; n <= 5; ++n)
            if (obj(button(n) + "/Highlight").activeSelf()) on.push_back(n);
        return on;
    }
    std::vector<int> modelsShown() {
        std::vector<int> on;
        for (size_t i = 0; i < cannon().cannons.size(); ++i)
            if (cannon().cannons[i] && cannon().cannons[i]->activeSelf()) on.push_back(int(i));
        return on;
    }
    std::string text(const std::string& path) { return obj(path).getComponent<ui::Text>()->text; }
};

}  // namespace

TEST_F(CannonScreen, APressChoosesAtOnceAndTheNextShotUsesThatCannon) {
    stores->secure().setInt("SelectedCannon", 2);
    stores->secure().setBool("FirstTimeBonus", false);
    launch();
    game::ButtonCanvas::score = 0;
    open();
    EXPECT_EQ(highlighted(), std::vector<int>{2}) << "a stored 2 lights button 2 on opening";
    EXPECT_EQ(text("Canvas/CannonPanel/Card/Name"), "Thumper") << "and shows its card";
    EXPECT_EQ(text("Canvas/CannonPanel/Balance"), "BALANCE: 0");

    press(button(3));
    EXPECT_EQ(stores->secure().getInt("SelectedCannon", 0), 3);
    EXPECT_EQ(highlighted(), std::vector<int>{3});
    EXPECT_EQ(modelsShown(), std::vector<int>{3});
    EXPECT_EQ(text("Canvas/CannonPanel/Card/Name"), "Long Shot");

    press(button(3));  // the same again: nothing moves
    EXPECT_EQ(stores->secure().getInt("SelectedCannon", 0), 3);
    EXPECT_EQ(highlighted(), std::vector<int>{3});
    EXPECT_EQ(modelsShown(), std::vector<int>{3});
    for (int n : {1, 5, 4, 3}) press(button(n));
    EXPECT_EQ(game::ButtonCanvas::score, 0) << "choosing never costs";
    EXPECT_EQ(stores->secure().getInt("Score", 0), 0);

    // The next shot uses entry 2 of the ball, muzzle and sound arrays (cannon 3).
    press("Canvas/CannonPanel/BackButton");
    frames(40);  // the menu comes back with its animation
    press("Canvas/MainMenu/PlayButton");
    frames(60);
    input::current().pointerMove({270, 600});
    input::current().pointerPress({270, 600});
    frames(1);
    input::current().pointerRelease({270, 600});
    frames(1);
    auto* ball = cannon().lastBall();
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->gameObject().name(), "Ball3");
    EXPECT_EQ(cannon().gameObject().getComponent<audio::AudioSource>()->clip.name, "shot3");
}

TEST_F(CannonScreen, EachStatisticsViewOpensAndClosesWithItsAnimation) {
    launch();
    open();
    auto& stats = *obj(button(4) + "/Stats").getComponent<ui::AnimatedView>();
    EXPECT_FALSE(stats.isVisible()) << "closed when the screen opens";
    press(button(4) + "/Info");
    EXPECT_TRUE(stats.isAnimating()) << "it opens with its animation, not at once";
    frames(30);
    EXPECT_TRUE(stats.isVisible());
    EXPECT_FALSE(text(button(4) + "/Stats/Text").empty());
    press(button(4) + "/Stats/Close");
    EXPECT_TRUE(stats.isAnimating());
    frames(30);
    EXPECT_FALSE(stats.isVisible());
    for (int n : {1, 2, 3, 5})
        EXPECT_FALSE(obj(button(n) + "/Stats").getComponent<ui::AnimatedView>()->isVisible()) << n;
}

// The colour theme is the chosen cannon's as soon as its button is pressed: the background, the
// blocks, the glass and the balls.
TEST_F(CannonScreen, TheColourThemeFollowsTheCannonAtOnce) {
    launch();
    open();
    game::ButtonCanvas& bc = canvas();
    for (int n : {4, 2, 5}) {
        SCOPED_TRACE(n);
        press(button(n));
        const auto* bg =
            render::Camera::main()->gameObject().children().front()->getComponent<render::SpriteRenderer>();
        ASSERT_TRUE(bg && bg->sprite);
        EXPECT_EQ(bg->sprite->name(), bc.bgs[size_t(n)]);
        for (const auto& m : bc.obstacleMaterials)
            EXPECT_EQ(m->baseMap()->name(), bc.obstacleTextures[size_t(n)]);
        EXPECT_EQ(bc.glassMaterial->baseMap()->name(), bc.obstacleTextures[size_t(n)]);
        EXPECT_EQ(bc.cannonBallMat->baseMap()->name(), bc.cannonBallTextures[size_t(n)]);
    }
}

// With extra balls and an armed ability, the extra ball flies beside the ability's projectiles,
// never inside or against one of them, whichever ability it is.
TEST_F(CannonScreen, AnExtraBallStartsClearOfAnArmedShotsProjectiles) {
    stores->secure().setBool("FirstTimeBonus", false);
    launch();
    frames(5);
    press("Canvas/MainMenu/PlayButton");
    frames(60);
    for (const char* ability : {"SpreadShot", "BounceBuddy", "HeavyBall", "Blaster"}) {
        SCOPED_TRACE(ability);
        for (GameObject* b : std::vector<GameObject*>(world->findAllWithTag("Ball"))) world->destroy(*b);
        frames(1);
        cannon().NumShoots = 5;
        cannon().NumExtraShoots = 1;
        cannon().currentAbility.arm(game::abilities::loadAbility(ability));
        input::current().pointerMove({270, 600});
        input::current().pointerPress({270, 600});
        frames(1);
        input::current().pointerRelease({270, 600});
        std::vector<GameObject*> balls = world->findAllWithTag("Ball");
        ASSERT_GE(balls.size(), 2u);
        for (size_t i = 0; i < balls.size(); ++i)
            for (size_t j = i + 1; j < balls.size(); ++j) {
                auto reach = [](GameObject* o) {
                    return o->getComponent<physics::SphereCollider>()->worldBounds().halfExtents.x;
                };
                const float apart =
                    glm::length(balls[i]->transform().position() - balls[j]->transform().position());
                EXPECT_GE(apart, reach(balls[i]) + reach(balls[j]) + 0.05f)
                    << balls[i]->name() << " and " << balls[j]->name();
            }
    }
}

// A stored number that is no cannon, past the last one or 0 or less, would leave a cannon with no
// model that never fires: it is repaired to cannon 1 with a warning naming the key, and plays.
TEST_F(CannonScreen, AStoredNumberThatIsNoCannonIsRepairedToTheFirstWithAWarning) {
    for (int stored : {6, 2147483647, 0, -3}) {
        SCOPED_TRACE(stored);
        gametest::freshProcess({540, 960});
        std::vector<std::string> warnings;
        log::setSink([&](LogLevel l, std::string_view s) {
            if (l == LogLevel::Warning) warnings.emplace_back(s);
        });
        stores->secure().setInt("SelectedCannon", stored);
        stores->secure().setBool("FirstTimeBonus", false);
        stores->plain().setInt("TimesLaunched", 10);  // no rate prompt in the way
        launch();
        frames(5);
        log::setSink(nullptr);
        EXPECT_EQ(stores->secure().getInt("SelectedCannon", 0), 1);
        EXPECT_EQ(modelsShown(), std::vector<int>{1});
        EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                                [&](const std::string& w) {
                                    return w.find("'SelectedCannon' " + std::to_string(stored)) !=
                                           std::string::npos;
                                }),
                  1);

        press("Canvas/MainMenu/PlayButton");
        frames(60);
        input::current().pointerMove({270, 600});
        input::current().pointerPress({270, 600});
        frames(1);
        input::current().pointerRelease({270, 600});
        frames(1);
        auto* ball = cannon().lastBall();
        ASSERT_NE(ball, nullptr);
        EXPECT_EQ(ball->gameObject().name(), "Ball1");
    }
}
