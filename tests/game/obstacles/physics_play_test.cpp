// Contacts in the shipped scene with its real templates: impact effects and hit sounds, bombs in
// long frames, shrinking bodies, fast balls, the play area's bounds and the boomerang volume.
#include "tests/game/GameFixture.h"

#include <functional>

#include "engine/physics/Collider.h"
#include "game/obstacles/BallHitEffect.h"
#include "game/obstacles/Boomerang.h"
#include "game/obstacles/Shrink.h"

using namespace engine;
using gametest::SoundCounter;

namespace gametest {
TUMBRELIX_DESCRIBE(SoundCounter) {}
}  // namespace gametest

namespace {

physics::RigidBody& bodyOf(GameObject& o) {
    return *o.getComponent<physics::RigidBody>();
}

// The extent of the velocities of the root objects with this name, axis by axis.
Vec3 spreadOfVelocities(World& world, const std::string& name) {
    Vec3 lo(1e9f), hi(-1e9f);
    for (auto* o : world.roots())
        if (o->name() == name) {
            Vec3 v = o->getComponent<physics::RigidBody>()->velocity();
            lo = glm::min(lo, v);
            hi = glm::max(hi, v);
        }
    return hi - lo;
}

}  // namespace

// A ball thrown at a block on the platform: one impact effect and one hit sound at the touch,
// whether or not the block takes itself out of play when it hears of the same contact.
TEST_F(GameFixture, ABallSparksAndSoundsOnTheBlockItBreaksOrKnocks) {
    for (const char* block : {"blocks/glass", "blocks/cube"}) {
        SCOPED_TRACE(block);
        GameObject& target = spawn(block, {0.f, 0.5f, -16.f});  // made first, as a level's blocks are
        const Handle targetHandle = target.handle();            // the glass may be gone by the end
        GameObject& ball = spawn("balls/ball1", {0.f, 0.7f, -12.f});
        auto& sounds = ball.addComponent<SoundCounter>();
        frames(1);
        bodyOf(ball).setVelocity({0.f, 0.f, -20.f});
        int before = countNamed("Impact");
        seconds(0.25f);
        EXPECT_TRUE(ball.getComponent<game::BallHitEffect>()->hasHit());
        EXPECT_EQ(countNamed("Impact") - before, 1);
        EXPECT_EQ(sounds.started, 1);
        world->destroy(ball);
        if (GameObject* t = world->resolve(targetHandle)) world->destroy(*t);
        frames(1);
    }
}

// A slow frame runs several physics steps. A bomb blasts on its first contact and asks to go; a
// block sliding into it a few steps later, still in the same frame, must not set it off again.
TEST_F(GameFixture, ABombBlastsOnceInAFrameOfManySteps) {
    for (int stepsPerFrame : {5, 8}) {
        SCOPED_TRACE(stepsPerFrame);
        GameObject& cube = spawn("blocks/cube", {-2.35f, 0.52f, -18.f});
        bodyOf(cube).setUseGravity(false);
        const Handle bomb = spawn("bomb", {0.f, 0.52f, -18.f}).handle();  // just above the platform
        frames(1, 0.02f);
        ASSERT_TRUE(world->resolve(bomb));
        bodyOf(cube).setVelocity({15.f, 0.f, 0.f});  // reaches the bomb's place in the third step or so
        int before = countNamed("Blast");
        frames(1, 0.02f * float(stepsPerFrame));
        EXPECT_EQ(world->resolve(bomb), nullptr);
        EXPECT_EQ(countNamed("Blast") - before, 2);  // at the bomb and at the one obstacle, once
        world->destroy(cube);
        frames(1);
    }
}

// A ball shrinking away (as it does in a removal zone) while it rests on a block: the contact goes
// on, so it is one hit sound, not one every physics step. A barrel it lands on bursts, once.
TEST_F(GameFixture, AShrinkingBallOnABlockSoundsOnce) {
    for (const char* block : {"blocks/cube", "blocks/barrel"}) {
        SCOPED_TRACE(block);
        GameObject& under = spawn(block, {0.f, 0.5f, -18.f});
        const Handle underHandle = under.handle();
        seconds(0.5f);  // settles on the platform
        GameObject& ball = spawn("balls/ball1", {0.f, 1.5f, -18.f});
        auto& sounds = ball.addComponent<SoundCounter>();
        seconds(1.f);  // lands on top and comes to rest
        ASSERT_GE(sounds.started, 1);
        if (std::string_view(block) == "blocks/barrel") {
            EXPECT_EQ(world->resolve(underHandle), nullptr);
            EXPECT_EQ(countNamed("BarrelPiece"), 10);
            world->destroy(ball);
            frames(1);
            continue;
        }
        const int landed = sounds.started;
        const Vec3 underAt = under.transform().position();
        for (int i = 0; i < 60; ++i) {
            game::Shrink::shrinkStep(ball, 1.f / 60, 0.5f);
            frames(1);
        }
        EXPECT_LE(sounds.started - landed, 1);  // at most one new touch as it settles smaller
        EXPECT_LT(glm::length(under.transform().position() - underAt), 0.05f);  // not blown about
        world->destroy(ball);
        world->destroy(under);
        frames(1);
    }
}

// The boomerang cannon's ball is thrown back along its shot however it has turned since: a ball
// that rolled half a turn must not be pushed onwards.
TEST_F(GameFixture, TheBoomerangThrowsABallBackAlongItsShotHoweverItRolled) {
    stores->secure().setInt("SelectedCannon", 5);
    cannon().UpdateCannon();
    for (float rolled : {0.f, 90.f, 180.f}) {
        SCOPED_TRACE(rolled);
        cannon().start_ = true;
        cannon().NumShoots = 1;
        input::current().pointerMove({270, 600});
        input::current().pointerPress({270, 600});
        frames(1);
        input::current().pointerRelease({270, 600});
        physics::RigidBody* ball = cannon().lastBall();
        ASSERT_NE(ball, nullptr);
        ASSERT_NE(ball->gameObject().name().find("Boomerang"), std::string::npos);
        frames(2);
        const Vec3 shot = glm::normalize(ball->velocity());
        ASSERT_LT(shot.z, -0.5f);  // away from the camera
        // As it has rolled: turned about its own right axis.
        ball->setRotation(glm::angleAxis(glm::radians(rolled), ball->transform().right()) * ball->rotation());
        GameObject& volume = world->createObject("ReturnVolume");
        volume.transform().setPosition(ball->position() + shot * 3.f);
        volume.addComponent<physics::BoxCollider>().setSize({4.f, 4.f, 1.f});
        volume.getComponent<physics::BoxCollider>()->setIsTrigger(true);
        volume.addComponent<game::Boomerang>();
        seconds(0.2f);
        EXPECT_LT(glm::dot(ball->velocity(), shot), -20.f);  // on its way back, fast
        world->destroy(volume);
        world->destroy(ball->gameObject());
        frames(1);
    }
}

// Whatever leaves the play area ends: in a removal zone, or, flying past them all, by the bounds
// check. A block that must be cleared scores on its way out, so the sub-level stays winnable.
TEST_F(GameFixture, NothingThatLeavesThePlayAreaFliesOnForEver) {
    struct Case {
        const char* what;
        const char* name;
        Vec3 velocity;
        int score;
    };
    const Case cases[] = {
        {"a ball thrown back over the cannon", "balls/ball5", {0.f, 20.f, 150.f}, 0},
        {"a ball thrown out sideways and up", "balls/ball1", {150.f, 60.f, 0.f}, 0},
        {"a block thrown far", "blocks/cube", {0.f, 90.f, -150.f}, 1},
        {"a barrel thrown far", "blocks/barrel", {-150.f, 40.f, 0.f}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game::ButtonCanvas::score = 0;
        GameObject& o = spawn(c.name, {0.f, 3.f, -10.f});
        const std::string tag = o.tag();
        const size_t tagged = world->countWithTag(tag);
        frames(1);
        bodyOf(o).setVelocity(c.velocity);
        Handle h = o.handle();
        seconds(10.f);
        EXPECT_EQ(world->resolve(h), nullptr);
        EXPECT_EQ(world->countWithTag(tag), tagged - 1);
        EXPECT_EQ(int(game::ButtonCanvas::score), c.score);
    }
}

// A ball bursts a barrel: it goes to pieces that fly apart, and its blast shoves the block beside
// it away while a block out of its reach stays put.
TEST_F(GameFixture, ABarrelBurstsIntoPiecesAndItsBlastPushesTheBlocksNearIt) {
    GameObject& barrel = spawn("blocks/barrel", {0.f, 0.5f, -18.f});
    GameObject& near = spawn("blocks/cube", {1.4f, 0.5f, -18.f});
    GameObject& far = spawn("blocks/cube", {0.f, 3.f, -30.f});
    bodyOf(far).setUseGravity(false);
    const Handle barrelHandle = barrel.handle();
    seconds(0.3f);  // the two on the platform settle
    const Vec3 nearAt = near.transform().position();
    GameObject& ball = spawn("balls/ball1", {0.f, 0.6f, -14.f});
    frames(1);
    bodyOf(ball).setVelocity({0.f, 0.f, -20.f});
    int waited = 0;
    while (world->resolve(barrelHandle) && waited++ < 60) frames(1);
    ASSERT_EQ(world->resolve(barrelHandle), nullptr) << "the barrel did not burst";
    ASSERT_EQ(countNamed("BarrelPiece"), 10);
    // The pieces fly every way, not along one line.
    const Vec3 spread = spreadOfVelocities(*world, "BarrelPiece");
    EXPECT_GT(spread.x, 4.f);
    EXPECT_GT(spread.y, 2.f);
    EXPECT_GT(spread.z, 4.f);
    EXPECT_GT(bodyOf(near).velocity().x, 1.f) << "pushed away from the barrel";
    EXPECT_LT(glm::length(bodyOf(far).velocity()), 0.01f);
    seconds(0.5f);
    EXPECT_GT(near.transform().position().x - nearAt.x, 0.3f);
    EXPECT_EQ(countNamed("BarrelPiece"), 10) << "it bursts once";
    seconds(3.f);
    EXPECT_EQ(countNamed("BarrelPiece"), 0) << "the pieces go";
}

// Glass hit by a ball flies apart every way, up, sideways and along the shot, not in one thin arc;
// the pieces start apart, on the pane, not all at one point.
TEST_F(GameFixture, GlassShardsScatterInThreeDimensions) {
    GameObject& glass = spawn("blocks/glass", {0.f, 0.5f, -16.f});
    const Handle h = glass.handle();
    seconds(0.3f);
    GameObject& ball = spawn("balls/ball1", {0.f, 0.6f, -12.f});
    frames(1);
    bodyOf(ball).setVelocity({0.f, 0.f, -20.f});
    int waited = 0;
    while (world->resolve(h) && waited++ < 60) frames(1);
    ASSERT_EQ(countNamed("GlassPiece"), 10);
    const Vec3 spread = spreadOfVelocities(*world, "GlassPiece");
    EXPECT_GT(spread.x, 3.f);
    EXPECT_GT(spread.y, 3.f);
    EXPECT_GT(spread.z, 3.f);
    float apart = 0.f;
    const Vec3 first = world->find("GlassPiece")->transform().position();
    for (auto* o : world->roots())
        if (o->name() == "GlassPiece")
            apart = std::max(apart, glm::length(o->transform().position() - first));
    EXPECT_GT(apart, 0.3f);
}

// A ball as fast as the boomerang throws it still breaks the glass in its way.
TEST_F(GameFixture, AFastBallBreaksTheGlassItMeets) {
    GameObject& glass = spawn("blocks/glass", {0.f, 0.5f, -16.f});
    GameObject& ball = spawn("balls/ball1", {0.f, 0.6f, -11.5f});  // its steps fall either side of the pane
    bodyOf(glass).setUseGravity(false);
    bodyOf(ball).setUseGravity(false);
    frames(1, 0.f);
    bodyOf(ball).setVelocity({0.f, 0.f, -150.f});
    Handle h = glass.handle();
    frames(3, 0.02f);
    EXPECT_EQ(world->resolve(h), nullptr);
    EXPECT_EQ(countNamed("GlassPiece"), 10);
}

// The blocks of every level and boss template start asleep: placed where they can rest, they are
// put to sleep after their first step and cost nothing until a ball comes. Played awake, a block
// settles by no more than its contacts give under the weight of a stack (a centimetre on a stack
// of four), where one put in the air or on nothing would fall; played as shipped, every block stays
// where it was put, asleep.
TEST_F(GameFixture, EveryBlockThatStartsAsleepIsPlacedWhereItRests) {
    int asleep = 0;
    for (const std::string& name : templateNames()) {
        SCOPED_TRACE(name);
        for (bool awake : {true, false}) {
            launch();
            GameObject& root = world->instantiate(assets::loadTemplate(name));
            std::vector<std::pair<GameObject*, Vec3>> placed;
            std::function<void(GameObject&)> gather = [&](GameObject& o) {
                auto* b = o.getComponent<physics::RigidBody>();
                if (b && b->startAsleep()) {
                    if (awake) b->setStartAsleep(false);
                    placed.push_back({&o, o.transform().position()});
                }
                for (GameObject* c : o.children()) gather(*c);
            };
            gather(root);
            seconds(1.f);
            for (auto& [o, at] : placed) {
                const float moved = glm::length(o->transform().position() - at);
                if (awake) {
                    EXPECT_LT(moved, 0.03f) << o->path() << " is not placed at rest: it moved " << moved;
                } else {
                    EXPECT_LT(moved, 0.005f) << o->path();
                    asleep += bodyOf(*o).isSleeping();
                }
            }
        }
    }
    EXPECT_GT(asleep, 100) << "the templates' blocks start asleep";
}
