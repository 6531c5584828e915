// What answers the player's hits in the shipped scene: the "+1" where a block is scored and the
// counter's bump, the cue when a sub-level is cleared, the level-won view's jingle and confetti,
// the low sound of a loss and the click of a button; every one of those sounds is an effect that
// the sound setting silences.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "engine/audio/Engine.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/ui/AnimatedView.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Confetti.h"
#include "engine/ui/Text.h"
#include "game/presentation/ButtonClickSound.h"
#include "game/presentation/SoundControlButton.h"
#include "game/stage/ScorePopups.h"
#include "tests/game/GameFixture.h"

using namespace engine;

namespace {

class Feedback : public GameFixture {
  public:
    using GameFixture::cannon;
    using GameFixture::obj;
    using GameFixture::seconds;
    void click(const std::string& path) {
        std::string error;
        ASSERT_TRUE(ui::clickButton(obj(path), error)) << path << ": " << error;
    }
    void play() {
        stores->secure().setBool("FirstTimeBonus", false);
        click("Canvas/MainMenu/PlayButton");
        frames(30);
    }
    // The newest voice of a clip, if one is playing.
    std::optional<audio::VoiceInfo> voiceOf(const std::string& clip) const {
        std::optional<audio::VoiceInfo> found;
        for (auto& v : world->system<audio::Engine>()->voices())
            if (v.clip == clip) found = v;
        return found;
    }
    GameObject* popup() {
        for (auto* c : obj("Canvas/HUD/Popups").children())
            if (c->name() == game::ScorePopups::kPopupName) return c;
        return nullptr;
    }
    // Every obstacle of the sub-level dropped into the removal zone below the platform.
    void dropEveryObstacle() {
        Vec3 zone = obj("RemovalZoneBelow").transform().position();
        for (auto* o : world->findAllWithTag("Obstacles")) {
            o->transform().setPosition(zone);
            if (auto* b = o->getComponent<physics::RigidBody>()) b->setPosition(zone);
        }
    }
    void clearSubLevel() {
        dropEveryObstacle();
        frames(3);
    }
};

// A block knocked off the platform: the frame it is scored, a "+1" stands where the player sees the
// block, the counter is swollen; both settle, and the "+1" goes.
TEST_F(Feedback, AScoredBlockRaisesAPlusOneWhereItIsAndBumpsTheCounter) {
    play();
    auto blocks = world->findAllWithTag("Obstacles");
    ASSERT_FALSE(blocks.empty());
    GameObject& block = *blocks.front();
    block.getComponent<physics::RigidBody>()->setVelocity({0.f, 3.f, -9.f});
    const int before = game::ButtonCanvas::score;
    int waited = 0;
    while (game::ButtonCanvas::score == before && waited++ < 300) frames(1);
    ASSERT_EQ(int(game::ButtonCanvas::score), before + 1) << "the block never reached a removal zone";

    GameObject* plus = popup();
    ASSERT_NE(plus, nullptr);
    EXPECT_EQ(plus->getComponent<ui::Text>()->text, "+1");
    const Vec3 seen = render::Camera::main(*world)->worldToScreenPoint(block.transform().position());
    const Vec2 at = plus->getComponent<ui::RectTransform>()->screenRect().center();
    EXPECT_NEAR(at.x, seen.x, 20.f);
    EXPECT_NEAR(at.y, seen.y, 20.f);
    EXPECT_GT(obj("Canvas/HUD/ScorePanel/Score").transform().localScale().x, 1.2f);

    seconds(0.4f);
    ASSERT_NE(popup(), nullptr);
    EXPECT_GT(plus->getComponent<ui::RectTransform>()->screenRect().center().y, at.y + 40.f) << "it rises";
    EXPECT_FLOAT_EQ(obj("Canvas/HUD/ScorePanel/Score").transform().localScale().x, 1.f);
    seconds(0.6f);
    EXPECT_EQ(popup(), nullptr);

    // The pause panel, drawn later, covers the "+1"s that the pause holds where they are.
    const auto& kids = obj("Canvas/HUD").children();
    auto indexOf = [&kids](const char* name) {
        return std::find_if(kids.begin(), kids.end(), [name](GameObject* k) { return k->name() == name; }) -
               kids.begin();
    };
    EXPECT_LT(indexOf("Popups"), indexOf("PausePanel"));

    // A block blown high out of sight shows its point on the screen, below the bar at the top.
    auto& popups = *obj("Canvas/HUD").getComponent<game::ScorePopups>();
    GameObject* high = popups.popAt({270.f, 5000.f});
    ASSERT_NE(high, nullptr);
    const ui::ScreenRect bar = obj("Canvas/HUD/LevelBar").getComponent<ui::RectTransform>()->screenRect();
    EXPECT_LT(high->getComponent<ui::RectTransform>()->screenRect().max.y, bar.min.y);
}

// The last block of a sub-level scored: the banner and its sound come at once, and the banner is
// gone when the next layout stands.
TEST_F(Feedback, ASubLevelClearedShowsItsBannerWithItsSoundUntilTheNextLayout) {
    play();
    EXPECT_FALSE(obj("Canvas/HUD").transform().find("ClearedBanner")->gameObject().activeSelf());
    clearSubLevel();
    EXPECT_EQ(int(canvas().currentsubLevel), 2);
    EXPECT_TRUE(obj("Canvas/HUD/ClearedBanner").activeSelf());
    EXPECT_EQ(obj("Canvas/HUD/ClearedBanner").getComponent<ui::Text>()->text, "CLEARED!");
    EXPECT_TRUE(voiceOf("cleared"));
    seconds(1.6f);
    EXPECT_FALSE(obj("Canvas/HUD").transform().find("ClearedBanner")->gameObject().activeSelf());
    EXPECT_GT(world->countWithTag("Obstacles"), 0u) << "the next layout is built";
}

// The level won: the jingle starts with the view and the confetti falls; the cue of a sub-level
// cleared is not heard over it.
TEST_F(Feedback, TheLevelWonViewOpensWithItsJingleAndConfetti) {
    play();
    for (int sub = 1; sub <= 5; ++sub) {
        clearSubLevel();
        if (sub < 5) seconds(1.6f);
    }
    ASSERT_TRUE(obj("Canvas/WinPanel").getComponent<ui::AnimatedView>()->isVisible());
    EXPECT_TRUE(voiceOf("win"));
    EXPECT_FALSE(voiceOf("cleared"));
    seconds(0.5f);
    EXPECT_GT(obj("Canvas/WinPanel/Confetti").getComponent<ui::Confetti>()->piecesLeft(), 0);
}

// Each of the new sounds, played as a player meets it, once with the sounds on and once muted in
// the settings: muted, it starts but the mixer gives it no gain.
TEST_F(Feedback, EverySoundFollowsTheSoundSetting) {
    struct Case {
        const char* clip;
        void (*cause)(Feedback&);
    };
    const Case cases[] = {
        {"click", [](Feedback& f) { f.click("Canvas/MainMenu/SettingsButton"); }},
        {"cleared",
         [](Feedback& f) {
             f.play();
             f.clearSubLevel();
         }},
        {"lose",
         [](Feedback& f) {
             f.play();
             f.cannon().NumShoots = 0;
             f.seconds(7.5f);
             ASSERT_TRUE(f.obj("Canvas/LosePanel").getComponent<ui::AnimatedView>()->isVisible());
         }},
    };
    for (const Case& c : cases)
        for (bool muted : {false, true}) {
            SCOPED_TRACE(std::string(c.clip) + (muted ? " muted" : " on"));
            game::ButtonCanvas::resetStatics();
            stores->secure().setInt("SoundsVolume", muted ? game::SoundControlButton::kMutedLevel
                                                          : game::SoundControlButton::kNormalLevel);
            launch();
            frames(2);
            c.cause(*this);
            auto v = voiceOf(c.clip);
            ASSERT_TRUE(v);
            EXPECT_EQ(v->group, "Sounds");
            if (muted)
                EXPECT_FLOAT_EQ(v->gain, 0.f);
            else
                EXPECT_GT(v->gain, 0.1f);
        }
}

}  // namespace

namespace {

// Every button the scene holds, shown or not, sits under something that clicks for it; and a
// button pressed by a finger clicks once.
TEST_F(Feedback, EveryButtonClicks) {
    int buttons = 0;
    world->forEachComponent([&](Component& c) {
        if (auto* b = dynamic_cast<ui::Button*>(&c)) {
            ++buttons;
            EXPECT_NE(b->gameObject().getComponentInParent<game::ButtonClickSound>(), nullptr)
                << b->gameObject().path();
        }
    });
    EXPECT_GT(buttons, 20);

    std::string error;
    auto at = ui::fingerPoint(obj("Canvas/MainMenu/PlayButton"), error);
    ASSERT_TRUE(at) << error;
    const auto before = world->system<audio::Engine>()->nullBackend()->startedCount();
    input::current().pointerMove(*at);
    input::current().pointerPress(*at);
    frames(1);
    input::current().pointerRelease(*at);
    frames(1);
    EXPECT_TRUE(voiceOf("click"));
    EXPECT_GE(world->system<audio::Engine>()->nullBackend()->startedCount(), before + 1);
}

}  // namespace
