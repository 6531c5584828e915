// The shipped game scene and level templates: they load, hold what the controllers look up, and
// every level stands still on the platform until it is hit.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/storage/Stores.h"
#include "engine/ui/Automation.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Raycaster.h"
#include "game/cannon/CannonController.h"
#include "game/obstacles/FlyingObstacles.h"
#include "game/presentation/GameLook.h"
#include "game/shared/NoOfBalls.h"
#include "game/stage/ButtonCanvas.h"
#include "platform/localization/Localization.h"
#include "tests/game/GameFixture.h"

using namespace engine;
using game::ButtonCanvas;
using game::CannonController;
using scenetest::GameScene;

namespace {

TEST_F(GameScene, LoadsWithEverythingTheControllersLookUp) {
    ASSERT_NO_THROW(scene::validate(assets::scenePath("game")));
    launch();

    // One of each tagged object the controllers find.
    for (const char* tag : {"Player", "ButtonCanvas", "MainCamera", "BGMusic"})
        EXPECT_EQ(world->countWithTag(tag), 1u) << tag;
    auto* cam = render::Camera::main(*world);
    ASSERT_NE(cam, nullptr);
    ASSERT_FALSE(cam->gameObject().children().empty());
    auto* bg = cam->gameObject().children().front()->getComponent<render::SpriteRenderer>();
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->sprite, render::findTexture("bg1"));
    Transform* hud = world->findWithTag("ButtonCanvas")->transform().find("HUD");
    ASSERT_NE(hud, nullptr);
    EXPECT_NE(hud->gameObject().getComponent<ui::GraphicRaycaster>(), nullptr);

    // The cannon: a model per cannon number, all hidden until one is chosen.
    CannonController& c = cannon();
    ASSERT_EQ(c.cannons.size(), 6u);
    for (size_t i = 0; i < c.cannons.size(); ++i) {
        ASSERT_TRUE(c.cannons[i]) << i;
        EXPECT_FALSE(c.cannons[i]->activeSelf()) << i;
    }
    EXPECT_EQ(c.cannonBalls.size(), 5u);
    EXPECT_EQ(c.cannonShoots.size(), 5u);
    EXPECT_EQ(c.shoot.size(), 5u);
    EXPECT_TRUE(c.spawnPoint && c.extraSpawnPoint && c.boomButton && c.tmpNoOfBallsText &&
                c.tmpExtraBallText);

    // The stage controller: every reference filled, the theme lists naming real textures.
    ButtonCanvas& b = canvas();
    EXPECT_GE(b.levelPrefabs.size(), 12u);
    EXPECT_GE(b.bossPrefabs.size(), 4u);
    EXPECT_TRUE(b.winPanel && b.menuPanel && b.hudPanel && b.losePanel && b.cannonPanel && b.timerPanel);
    EXPECT_TRUE(b.loseTimerText && b.bossLevelText && b.boomButton && b.scoreText && b.levelFrom &&
                b.levelTo);
    EXPECT_TRUE(b.levelNoText && b.bestScoreText && b.scoreLoseText && b.levelNoLoseText);
    EXPECT_TRUE(b.cannonTitleText && b.cannonDescriptionText && b.cannonImage && b.glassMaterial &&
                b.cannonBallMat);
    EXPECT_EQ(b.boomButton.get(), c.boomButton.get());
    for (auto* list : {&b.bgs, &b.obstacleTextures, &b.cannonBallTextures, &b.cannonImages}) {
        EXPECT_EQ(list->size(), 6u);
        for (auto& name : *list) EXPECT_NE(render::findTexture(name), nullptr) << name;
    }
    EXPECT_EQ(b.cannonTitles.size(), 6u);
    EXPECT_EQ(b.cannonDescriptions.size(), 6u);
    EXPECT_EQ(b.unlockButtons.size(), 6u);
}

// Sprites and event targets are names the loader cannot check: a misspelt sprite draws nothing and
// a "Show" sent without naming the view never reaches a hidden one.
TEST_F(GameScene, InterfaceNamesRealSpritesAndShowsViewsByComponent) {
    launch();
    std::vector<ui::Image*> images = world->findObjectsOfType<ui::Image>(true);
    ASSERT_FALSE(images.empty());
    for (auto* img : images) {
        if (!img->sprite.empty()) {
            EXPECT_NE(render::findTexture(img->sprite), nullptr) << img->gameObject().path();
        }
    }
    for (auto* button : world->findObjectsOfType<ui::Button>(true))
        for (auto& l : button->onClick.listeners()) {
            ASSERT_TRUE(l.target) << button->gameObject().path();
            if (!l.target->activeInHierarchy()) {
                EXPECT_FALSE(l.component.empty()) << button->gameObject().path() << " -> " << l.method;
            }
        }
}

// The play button starts sub-level 1 with its allowance, and presses on the heads-up display are
// seen by the raycaster the cannon asks before it fires.
TEST_F(GameScene, PlayStartsTheFirstLevelAndTheHudTakesItsPresses) {
    launch();
    frames(2);
    std::string error;
    ASSERT_TRUE(ui::clickButton(obj("Canvas/MainMenu/PlayButton"), error)) << error;
    frames(30);
    EXPECT_TRUE(canvas().hudPanel->isVisible());
    ASSERT_TRUE(canvas().currentPrefab);
    auto* allowance = canvas().currentPrefab->getComponent<game::NoOfBalls>();
    ASSERT_NE(allowance, nullptr);
    EXPECT_EQ(cannon().NumShoots, allowance->noOfBalls);
    EXPECT_GT(world->countWithTag("Obstacles"), 0u);

    ASSERT_TRUE(CannonController::_Caster);
    for (const char* button : {"Canvas/HUD/PauseButton", "Canvas/HUD/BombButton"}) {
        ui::ScreenRect r = obj(button).getComponent<ui::RectTransform>()->screenRect();
        EXPECT_FALSE(CannonController::_Caster->raycast(r.center()).empty()) << button;
    }
    ui::ScreenRect mid{{500.f, 900.f}, {580.f, 1000.f}};
    EXPECT_TRUE(
        CannonController::_Caster->raycast(mid.center()).empty());  // the sky in the middle is fair game
}

// After the welcome bonus a player holds 100 bonus balls. Each sub-level grants its allowance and
// the balance; only what is left of the allowance comes back as extra balls, and the balance pays
// for the shots beyond the allowance alone.
TEST_F(GameScene, AfterTheWelcomeBonusOnlyTheAllowanceLeftIsCarriedOn) {
    launch();
    frames(2);
    std::string error;
    ASSERT_TRUE(ui::clickButton(obj("Canvas/MainMenu/PlayButton"), error)) << error;
    frames(30);
    ASSERT_EQ(stores->secure().getInt("IAPBalls", 0), 100) << "the welcome bonus";
    ASSERT_TRUE(ui::clickButton(obj("BonusButton"), error)) << error;
    frames(30);
    auto allowance = [&] { return canvas().currentPrefab->getComponent<game::NoOfBalls>()->noOfBalls; };
    // Shots into the sky, far from the blocks, as a player's taps.
    auto fire = [&](int shots) {
        for (int i = 0; i < shots; ++i) {
            const int before = cannon().NumShoots;
            input::current().pointerMove({540.f, 1700.f});
            input::current().pointerPress({540.f, 1700.f});
            frames(1);
            input::current().pointerRelease({540.f, 1700.f});
            frames(10);
            ASSERT_EQ(cannon().NumShoots, before - 1);
        }
    };
    auto clear = [&] {
        for (GameObject* b : std::vector<GameObject*>(world->findAllWithTag("Obstacles")))
            b->setTag("Untagged");
        frames(1);
        seconds(canvas().winWait + 0.2f);
        ASSERT_TRUE(ButtonCanvas::initialized);
    };
    struct Step {
        int shotsUnderAllowance;  // negative: that many beyond it
        int carriedNext, balanceNext;
    };
    // Sub-level 1 plays its allowance alone; the others add the balance.
    ASSERT_EQ(cannon().NumShoots, allowance());
    const Step steps[] = {{4, 4, 100}, {1, 1, 100}, {-2, 0, 98}};
    for (const Step& st : steps) {
        SCOPED_TRACE(testing::Message() << "sub-level " << int(canvas().currentsubLevel));
        fire(allowance() - st.shotsUnderAllowance);
        clear();
        EXPECT_EQ(cannon().NumExtraShoots, st.carriedNext);
        EXPECT_EQ(stores->secure().getInt("IAPBalls", 0), st.balanceNext);
        EXPECT_EQ(cannon().NumShoots, st.balanceNext + allowance());
    }
}

// Ball templates are what a shot spawns: a ball of the right size, light enough to fly fast but
// not wildly so (force x 1000 over one 0.02 s step).
TEST_F(GameScene, CannonBallsFlyAtAFriendlySpeedAndMuzzleFlashesClearUp) {
    launch();
    CannonController& c = cannon();
    for (size_t i = 0; i < c.cannonBalls.size(); ++i) {
        GameObject& ball = world->instantiate(c.cannonBalls[i]);
        EXPECT_EQ(ball.tag(), "Ball");
        auto* body = ball.getComponent<physics::RigidBody>();
        auto* sphere = ball.getComponent<physics::SphereCollider>();
        ASSERT_TRUE(body && sphere) << c.cannonBalls[i].name;
        float radius = sphere->radius() * ball.transform().localScale().x;
        EXPECT_GE(radius, 0.35f);
        EXPECT_LE(radius, 0.5f);
        float speed = float(int(c.force)) * 1000.f * 0.02f / body->mass();
        // Fast enough that the drop on the way leaves a tap on a block on that block, slow enough
        // that a ball never gets through a block between two physics steps.
        EXPECT_GE(speed, 40.f) << c.cannonBalls[i].name;
        EXPECT_LE(speed, 48.f) << c.cannonBalls[i].name;

        GameObject& flash = world->instantiate(c.cannonShoots[i]);
        EXPECT_NE(flash.getComponent<render::ParticleSystem>(), nullptr);
        Handle h = flash.handle();
        frames(90);
        EXPECT_EQ(world->resolve(h), nullptr) << c.cannonShoots[i].name << " outlived its particles";
    }
}

// Each template: an allowance, real blocks whose material the colour themes repaint, listed in the
// scene, and standing still for ten seconds on the platform.
// Still blocks stand where they were put; hovering ones keep moving, touch nothing (so they do not
// fall on their own), and stay where the cannon's camera shows them.
TEST_F(GameScene, EveryLevelTemplateStandsStillOrHoversInView) {
    launch();
    std::set<std::string> listed;
    for (auto* list : {&canvas().levelPrefabs, &canvas().bossPrefabs})
        for (auto& t : *list) listed.insert(t.name);
    std::set<render::Material*> themed;
    for (auto& m : canvas().obstacleMaterials) themed.insert(m.get());
    themed.insert(canvas().glassMaterial.get());  // glass blocks take the block texture too

    auto names = templateNames();
    ASSERT_GE(names.size(), 21u);
    int hovering = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(listed.count(name));
        launch();
        Template t = assets::loadTemplate(name);
        GameObject& root = world->instantiate(t);
        auto* balls = root.getComponent<game::NoOfBalls>();
        ASSERT_NE(balls, nullptr);
        EXPECT_GT(balls->noOfBalls, 0);

        std::vector<GameObject*> blocks = world->findAllWithTag("Obstacles");
        ASSERT_FALSE(blocks.empty());
        std::vector<Vec3> start;
        for (auto* b : blocks) {
            EXPECT_NE(b->getComponent<physics::RigidBody>(), nullptr) << b->path();
            EXPECT_NE(b->getComponent<physics::Collider>(), nullptr) << b->path();
            auto* mr = b->getComponent<render::MeshRenderer>();
            ASSERT_NE(mr, nullptr) << b->path();
            EXPECT_TRUE(themed.count(mr->material.get())) << b->path() << " uses a material the themes skip";
            start.push_back(b->transform().position());
        }
        auto* cam = render::Camera::main(*world);
        ASSERT_NE(cam, nullptr);
        const Vec2 screen = input::current().screenSize();
        std::vector<float> travelled(blocks.size(), 0.f);
        for (int f = 0; f < 600; ++f) {
            std::vector<Vec3> before;
            for (auto* b : blocks) before.push_back(b->transform().position());
            frames(1);
            for (size_t i = 0; i < blocks.size(); ++i) {
                if (!blocks[i]->getComponent<game::FlyingObstacles>()) continue;
                travelled[i] += glm::length(blocks[i]->transform().position() - before[i]);
                Vec3 s = cam->worldToScreenPoint(blocks[i]->transform().position());
                ASSERT_TRUE(s.z > 0.f && s.x > 20.f && s.x < screen.x - 20.f && s.y > 150.f &&
                            s.y < screen.y - 150.f)
                    << blocks[i]->path() << " leaves the view at (" << s.x << ", " << s.y << ") after " << f
                    << " frames";
            }
        }
        for (size_t i = 0; i < blocks.size(); ++i) {
            if (blocks[i]->getComponent<game::FlyingObstacles>()) {
                ++hovering;
                EXPECT_GT(travelled[i], 2.f) << blocks[i]->path() << " hardly moves";
                EXPECT_FALSE(blocks[i]->getComponent<physics::RigidBody>()->useGravity())
                    << blocks[i]->path() << " touched something on its own";
            } else {
                EXPECT_LT(glm::length(blocks[i]->transform().position() - start[i]), 0.05f)
                    << blocks[i]->path();
            }
        }
    }
    EXPECT_GE(hovering, 5) << "the hovering levels are in the list";
}

}  // namespace
