// Turning presses into shots.
#include "tests/game/PlayFixture.h"

#include "engine/physics/RigidBody.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "platform/rating/RatePrompt.h"

using namespace engine;

TEST_F(PlayFixture, TheBottomStripDoesNotFireAndItsEdgeDoes) {
    cannon().NumShoots = 5;
    tap(270, 119);
    EXPECT_EQ(cannon().NumShoots, 5);
    EXPECT_EQ(count("Ball"), 0u);
    tap(270, 120);
    EXPECT_EQ(cannon().NumShoots, 4);
    EXPECT_EQ(count("Ball"), 1u);
    EXPECT_EQ(count("Effect"), 1u);  // the muzzle effect
    EXPECT_EQ(clipOf("Cannon"), "shot");
    EXPECT_EQ(logged("Caster: HUD"), 2);
    // The ball flies out towards the press, away from the camera.
    frame(3);
    auto* ball = world->findWithTag("Ball")->getComponent<physics::RigidBody>();
    EXPECT_LT(ball->velocity().z, -5.f);
}

TEST_F(PlayFixture, APressOnTheHeadsUpDisplay) {
    cannon().NumShoots = 2;
    tap(500, 900);  // the bomb button
    EXPECT_EQ(cannon().NumShoots, 2);
    EXPECT_EQ(count("Ball"), 0u);
    cannon().NumShoots = 0;
    tap(500, 900);  // no balls: the out-of-ammo sound plays there too
    EXPECT_EQ(clipOf("Cannon"), "empty");
    EXPECT_TRUE(obj("Cannon")->getComponent<audio::AudioSource>()->isPlaying());
}

// A notice over the game that is not on the heads-up display (the clock warning, for one): pressing
// its button is the button's, never a shot as well.
TEST_F(PlayFixture, APressOnAButtonOutsideTheHeadsUpDisplayIsNoShot) {
    auto& notice = world->createObject("Notice", obj("Canvas"));
    auto& rt = notice.addComponent<ui::RectTransform>();
    rt.anchorMin = rt.anchorMax = rt.pivot = Vec2(0.5f);
    rt.sizeDelta = Vec2(400.f, 200.f);
    notice.addComponent<ui::Image>();
    int pressed = 0;
    notice.addComponent<ui::Button>().onClick.addCallback([&] { ++pressed; });
    frame();
    cannon().NumShoots = 3;
    tap(270, 480);
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(cannon().NumShoots, 3);
    EXPECT_EQ(count("Ball"), 0u);
    notice.setActive(false);
    tap(270, 480);
    EXPECT_EQ(cannon().NumShoots, 2) << "the same place fires once the notice is gone";

    // A notice without a button: its picture takes the press just the same.
    auto& card = world->createObject("Card", obj("Canvas"));
    auto& cardRt = card.addComponent<ui::RectTransform>();
    cardRt.anchorMin = cardRt.anchorMax = cardRt.pivot = Vec2(0.5f);
    cardRt.sizeDelta = Vec2(400.f, 200.f);
    card.addComponent<ui::Image>();
    frame();
    tap(270, 480);
    EXPECT_EQ(cannon().NumShoots, 2);
}

TEST_F(PlayFixture, NoShotWhileTheRatingPromptIsUp) {
    auto& rate = world->createObject("Rate").addComponent<platform::RatePrompt>();
    rate.panel = &world->createObject("RatePanel");
    cannon().NumShoots = 3;
    rate.forceShow();
    tap(300, 500);
    EXPECT_EQ(cannon().NumShoots, 3);
    rate.later();
    tap(300, 500);
    EXPECT_EQ(cannon().NumShoots, 2);
}

TEST_F(PlayFixture, ADoubleShotPushesBothBallsAlike) {
    cannon().NumShoots = 1;
    cannon().NumExtraShoots = 3;
    tap(300, 500);
    EXPECT_EQ(count("Ball"), 2u);
    EXPECT_EQ(cannon().NumShoots, 0);
    EXPECT_EQ(cannon().NumExtraShoots, 2);
    EXPECT_EQ(logged("----Ball"), 1);
    frame(2);
    Vec3 a = cannon().lastBall()->velocity(), b = cannon().lastExtraBall()->velocity();
    EXPECT_GT(glm::length(a), 1.f);
    EXPECT_LT(glm::length(a - b), 1e-3f);  // parallel, same speed
    tap(300, 500);
    EXPECT_EQ(count("Ball"), 2u);
    EXPECT_EQ(clipOf("Cannon"), "empty");
}

TEST_F(PlayFixture, OneShotPerPressAndNoneWhileNotStarted) {
    cannon().NumShoots = 5;
    press(300, 500);
    frame(30);  // held
    release();
    EXPECT_EQ(cannon().NumShoots, 4);
    cannon().start_ = false;
    tap(300, 500);
    EXPECT_EQ(cannon().NumShoots, 4);
    cannon().NumShoots = 0;
    tap(300, 500);
    EXPECT_NE(clipOf("Cannon"), "empty");
}

TEST_F(PlayFixture, BallLabelsAreRefreshedExceptInBlockedFrames) {
    auto text = [&](const char* path) { return obj(path)->getComponent<ui::Text>()->text; };
    cannon().NumShoots = 5;
    frame();
    EXPECT_EQ(text("Canvas/HUD/Balls"), "x 5");
    EXPECT_FALSE(obj("Canvas/HUD/Extra")->activeSelf());
    cannon().NumShoots = 3;
    cannon().NumExtraShoots = 2;
    press(300, 50);  // the bottom strip: this frame's refresh is skipped
    EXPECT_EQ(text("Canvas/HUD/Balls"), "x 5");
    release();
    EXPECT_EQ(text("Canvas/HUD/Balls"), "x 3");
    EXPECT_TRUE(obj("Canvas/HUD/Extra")->activeSelf());
    EXPECT_EQ(text("Canvas/HUD/Extra"), "+2 EXTRA");
    cannon().NumShoots = 0;
    cannon().start_ = false;
    frame();
    EXPECT_EQ(text("Canvas/HUD/Balls"), "NO BALLS");
    EXPECT_FALSE(obj("Canvas/HUD/Balls")->activeSelf());
}

TEST_F(PlayFixture, TheSelectedCannonPicksItsEntries) {
    stores->secure().setInt("SelectedCannon", 2);
    cannon().UpdateCannon();
    EXPECT_TRUE(obj("Cannon/M2")->activeSelf());
    cannon().NumShoots = 1;
    tap(300, 500);
    EXPECT_EQ(count("Ball"), 1u);
    // Cannon 3 has no entry 2 in these short lists: an error, and no shot.
    stores->secure().setInt("SelectedCannon", 3);
    cannon().NumShoots = 1;
    tap(300, 500);
    EXPECT_EQ(count("Ball"), 1u);
}
