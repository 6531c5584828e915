// Removal zones, glass, impacts, the bomb and the boomerang volume.
#include "tests/game/PlayFixture.h"

#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/ui/Button.h"
#include "game/obstacles/BallHitEffect.h"
#include "game/obstacles/BoomHitEffect.h"
#include "game/obstacles/Boomerang.h"
#include "game/obstacles/GlassPieces.h"
#include "game/obstacles/Shrink.h"

using namespace engine;
using game::ButtonCanvas;

namespace {

// The default tag makes the object count as an obstacle. Its body is left with gravity on, so a
// test that needs it to hang still turns that off afterwards.
GameObject& block(World& w, const std::string& name, Vec3 at, const char* tag = "Obstacles") {
    auto& o = w.createObject(name);
    o.setTag(tag);
    o.transform().setPosition(at);
    o.addComponent<physics::BoxCollider>();
    o.addComponent<physics::RigidBody>();
    return o;
}

// Builds the contact by hand, so a test can call a collision handler directly without waiting for
// physics to bring two bodies together. The contact point is the other object's position, not a
// point on its surface, which lets tests expect exact places.
Collision touch(GameObject& other) {
    Collision c;
    c.collider = other.getComponent<physics::Collider>();
    c.gameObject = &other;
    c.body = &other;
    c.tag = other.tag();
    c.point = other.transform().position();
    return c;
}

}  // namespace

// Adds a score canvas and a removal zone to the play scene. The zone is far below at y = -50, and
// the tests hand it colliders by calling its handlers themselves.
class Zones : public PlayFixture {
  protected:
    void SetUp() override {
        PlayFixture::SetUp();
        auto& canvas = *world->findWithTag("ButtonCanvas");
        canvas.addComponent<ButtonCanvas>();
        auto& z = world->createObject("RemovalZone");
        z.transform().setPosition({0, -50, 0});
        zone = &z.addComponent<game::Shrink>();
        // Runs one frame with both new components in place before a test calls them.
        frame();
    }
    // Belongs to the world through its object; the fixture only points at it.
    game::Shrink* zone = nullptr;
};

TEST_F(Zones, AnObstacleScoresOnceAndStopsCountingWhileItShrinks) {
    auto& b = block(*world, "Block", {0, -50, 0});
    frame();
    ASSERT_EQ(count("Obstacles"), 1u);
    zone->onTriggerEnter(*b.getComponent<physics::Collider>());
    EXPECT_EQ(ButtonCanvas::score, 1);
    EXPECT_EQ(count("Obstacles"), 0u);  // the sub-level can clear while it is still here
    zone->onCollisionEnter(touch(b));   // it bounces and lands again
    EXPECT_EQ(ButtonCanvas::score, 1);
    // Turns false once the object is destroyed, which a plain pointer could not show.
    ObjectRef ref(&b);
    seconds(1.f);
    ASSERT_TRUE(ref);
    // Each of the 60 frames multiplies the scale by 1 - 2 * (1/60), so the shrinking slows down as
    // it goes and would not reach zero by itself.
    EXPECT_NEAR(b.transform().localScale().x, std::pow(1.f - 2.f / 60, 60), 1e-3);  // about 13 % left
    // Brings the total to 3.1 s, just past the three seconds after which the zone removes what it
    // took.
    seconds(2.1f);
    EXPECT_FALSE(ref);
}

TEST_F(Zones, ABallScoresNothingAndIsGoneAfterThreeSeconds) {
    auto& ball = block(*world, "Ball(copy)", {0, -50, 0}, "Ball");
    ObjectRef ref(&ball);
    auto& other = block(*world, "Scenery", {0, -50, 3}, "Untagged");
    zone->onTriggerEnter(*ball.getComponent<physics::Collider>());
    zone->onTriggerEnter(*other.getComponent<physics::Collider>());
    EXPECT_EQ(ButtonCanvas::score, 0);
    // Only the ball was taken in; the untagged scenery is left alone.
    EXPECT_EQ(zone->objects.size(), 1u);
    // The two waits sit on either side of the limit: still there at 2.9 s, gone by 3.1 s.
    seconds(2.9f);
    EXPECT_TRUE(ref);
    seconds(0.2f);
    EXPECT_FALSE(ref);
    EXPECT_TRUE(zone->objects.empty());
}

TEST_F(Zones, ALongFrameShrinksToNothingAtOnce) {
    auto& o = world->createObject("Piece");
    // The product of the two numbers is the share taken off, here 0.5 * 2 = 1, so nothing of the
    // scale remains.
    game::Shrink::shrinkStep(o, 0.5f, 2.f);
    EXPECT_EQ(o.transform().localScale(), Vec3(0.f));
}

TEST_F(PlayFixture, GlassBreaksOnlyForBallsIntoHalfSizePieces) {
    auto& glass = block(*world, "Glass", {0, 0, 0});
    glass.transform().setLocalScale({2, 4, 2});
    auto& g = glass.addComponent<game::GlassPieces>();
    g.piece = assets::loadTemplate("piece");
    auto& falling = block(*world, "Falling", {0, 3, 0});
    auto& ball = block(*world, "Ball", {0.5f, 1, 0.5f}, "Ball");
    g.onCollisionEnter(touch(falling));
    EXPECT_FALSE(g.broken());
    EXPECT_EQ(count("Piece"), 0u);
    g.onCollisionEnter(touch(ball));
    // The glass object still exists at this point, because its removal waits for the end of the
    // frame, so the handler can be called again.
    g.onCollisionEnter(touch(ball));  // broken glass ignores the rest
    EXPECT_EQ(count("Piece"), 10u);
    EXPECT_EQ(count("Obstacles"), 1u);  // only the falling block still counts; the glass scored nothing
    EXPECT_EQ(ButtonCanvas::score, 0);
    for (auto* p : world->findAllWithTag("Piece")) {
        // Half of the glass's own scale (2, 4, 2) on each axis.
        EXPECT_EQ(p->transform().localScale(), Vec3(1, 2, 1));
        // The contact made by touch() lies at the ball's position, so (0.5, 1, 0.5) is where the
        // pieces must appear.
        EXPECT_LT(glm::length(p->transform().position() - Vec3(0.5f, 1, 0.5f)), 1e-4f);
    }
    frame();
    EXPECT_EQ(world->find("Glass"), nullptr);
    seconds(3.1f);
    EXPECT_EQ(count("Piece"), 0u);
}

TEST_F(PlayFixture, ABallBurstsABarrelAndSparksOnceOnObstacles) {
    auto& ballObj = world->instantiate(assets::loadTemplate("ball"), {0, 5, 0}, Quat(1, 0, 0, 0));
    frame();
    auto& hit = *ballObj.getComponent<game::BallHitEffect>();
    auto& barrel = block(*world, "Barrel", {3, 0, 0}, "barrel");
    // A hidden child packed in the barrel. The hit must detach it, switch it on and leave it where
    // it was in the world: the barrel's (3, 0, 0) plus the local (0, 1, 0).
    auto& inside = world->createObject("Inside", &barrel);
    inside.transform().setLocalPosition({0, 1, 0});
    inside.setActive(false);
    auto& b = block(*world, "Block", {0, 0, 0});

    hit.onCollisionEnter(touch(barrel));
    EXPECT_EQ(inside.parent(), nullptr);
    EXPECT_TRUE(inside.activeSelf());
    EXPECT_LT(glm::length(inside.transform().position() - Vec3(3, 1, 0)), 1e-4f);
    EXPECT_TRUE(hit.hasHit());
    hit.onCollisionEnter(touch(b));  // after a barrel: a sound, no spark
    EXPECT_EQ(count("Effect"), 0u);

    // A second ball is needed, because the first has already had its hit and would make no spark
    // on the block.
    auto& ball2 = world->instantiate(assets::loadTemplate("ball"), {0, 5, 0}, Quat(1, 0, 0, 0));
    frame();
    auto& hit2 = *ball2.getComponent<game::BallHitEffect>();
    // Three contacts, but only the first one makes a spark.
    for (int i = 0; i < 3; ++i) hit2.onCollisionEnter(touch(b));
    EXPECT_EQ(count("Effect"), 1u);
    // The barrel is thrown by a blast centred on itself: it sits at the centre, so it goes up.
    frame();
    EXPECT_GT(barrel.getComponent<physics::RigidBody>()->velocity().y, 0.f);
}

// Counted from the first press, the presses are at 0 and 0.5 s, the blasts at 2 and 2.5 s, and the
// two copies go at 2.5 and 3 s. The waits below stop shortly before or after these moments, so
// changing a delay or a wait means working through them all again.
TEST_F(PlayFixture, TheBombSpendsOneAndBlastsEveryObstacleTwiceForTwoPresses) {
    stores->secure().setInt("IAPBomb", 2);
    std::vector<GameObject*> blocks;
    for (int i = 0; i < 4; ++i)
        blocks.push_back(&block(*world, "Block" + std::to_string(i), {float(i) * 2 - 3, 0.5f, 0}));
    // Without gravity the blocks hang where they were put, so any speed they have later comes from
    // a blast and not from falling.
    for (auto* b : blocks) b->getComponent<physics::RigidBody>()->setUseGravity(false);
    frame();
    cannon().HitBoom();
    EXPECT_EQ(stores->secure().getInt("IAPBomb", 0), 1);
    EXPECT_EQ(logged("1Bomb"), 1);
    EXPECT_TRUE(obj("Canvas/HUD/BombButton")->getComponent<ui::Button>()->interactable);
    seconds(0.5f);
    cannon().HitBoom();
    EXPECT_EQ(logged("0Bomb"), 1);
    // The button locks with the last bomb spent; after the first press one was left, so it stayed
    // usable.
    EXPECT_FALSE(obj("Canvas/HUD/BombButton")->getComponent<ui::Button>()->interactable);
    ASSERT_NE(world->find("Bomb"), nullptr);
    // Now 1.95 s after the first press, just short of its blast, so only the counts made on
    // appearing are in the log.
    seconds(1.45f);
    EXPECT_EQ(logged("4Lenght"), 2);  // each bomb copy counted the obstacles when it appeared
    EXPECT_EQ(count("Effect"), 0u);
    seconds(0.1f);
    EXPECT_EQ(logged("4Lenght"), 3);  // the first blast, two seconds after the first press
    EXPECT_EQ(count("Effect"), 4u);
    EXPECT_EQ(engine::input::current().vibrations() > 0, true);
    frame();
    for (auto* b : blocks)
        EXPECT_GT(glm::length(b->getComponent<physics::RigidBody>()->velocity()), 0.1f) << b->name();
    ASSERT_NE(world->find("Bomb"), nullptr);
    seconds(0.5f);
    // The second blast adds its own count and another four effects, one for each block, to the
    // four already there.
    EXPECT_EQ(logged("4Lenght"), 4);
    EXPECT_EQ(count("Effect"), 8u);
    // Each copy of the bomb goes 2.5 s after its press: the first is gone, the second not yet.
    EXPECT_EQ(world->findObjectsOfType<game::BoomHitEffect>().size(), 1u);
    seconds(0.5f);
    EXPECT_EQ(world->find("Bomb"), nullptr);
}

TEST_F(PlayFixture, ABlastWithFewerThanTwoObstaclesPushesWhatThereIs) {
    auto& only = block(*world, "Only", {0.5f, 0.5f, 0});
    only.getComponent<physics::RigidBody>()->setUseGravity(false);
    stores->secure().setInt("IAPBomb", 1);
    cannon().HitBoom();
    // Just past the two seconds between the press and the blast.
    seconds(2.1f);
    EXPECT_EQ(logged("1Lenght"), 2);  // the bomb copy's count, then the blast's
    // A single obstacle is pushed but gets no effect, unlike the four blocks of the test above.
    EXPECT_EQ(count("Effect"), 0u);
    EXPECT_GT(glm::length(only.getComponent<physics::RigidBody>()->velocity()), 0.1f);
    world->destroy(only);
    frame();  // gone at the end of this frame
    // The first press spent the only bomb, so the store is filled again before the next one.
    stores->secure().setInt("IAPBomb", 1);
    cannon().HitBoom();
    seconds(2.1f);
    EXPECT_EQ(logged("0Lenght"), 2);  // no obstacle at all: nothing to push, nothing breaks
}

TEST_F(PlayFixture, TheDroppedBombBlastsFromWhatItTouched) {
    auto& a = block(*world, "A", {1, 0, 0});
    a.getComponent<physics::RigidBody>()->setUseGravity(false);
    auto& bombObj = world->instantiate(assets::loadTemplate("bomb"), {0, 5, 0}, Quat(1, 0, 0, 0));
    // The bomb gathers its obstacles during this frame. A exists by now and is pushed; Later is
    // made afterwards and stays still, though it is just as far from the ground's centre.
    frame();
    auto& later = block(*world, "Later", {-1, 0, 0});
    later.getComponent<physics::RigidBody>()->setUseGravity(false);
    auto& ground = block(*world, "Ground", {0, 0, 0}, "Untagged");
    bombObj.getComponent<game::BoomHitEffect>()->onCollisionEnter(touch(ground));
    frame();
    EXPECT_GT(a.getComponent<physics::RigidBody>()->velocity().x, 0.f);  // away from the ground
    EXPECT_LT(glm::length(later.getComponent<physics::RigidBody>()->velocity()),
              1e-3f);                // came after the bomb
    EXPECT_EQ(count("Effect"), 2u);  // at the bomb and at A
    // A touch sets the bomb off at once and removes it within the frame, with no two-second wait.
    EXPECT_EQ(world->find("Bomb"), nullptr);
}

// The name has to contain "Boomerang" with a capital B; text before or after it makes no
// difference.
TEST_F(PlayFixture, TheBoomerangNameTestIsCaseSensitive) {
    auto& volume = world->createObject("Return");
    auto& boomerang = volume.addComponent<game::Boomerang>();
    struct Case {
        const char* name;
        bool pushed;
    };
    for (const Case& c :
         {Case{"Boomerang", true}, Case{"Boomerang(Clone)", true}, Case{"BigBoomerangBlock", true},
          Case{"boomerang", false}, Case{"BOOMERANG", false}}) {
        auto& o = block(*world, c.name, {0, 10, 0}, "Untagged");
        o.getComponent<physics::RigidBody>()->setUseGravity(false);
        frame();
        boomerang.onTriggerEnter(*o.getComponent<physics::Collider>());
        // The push shows in the velocity only after a frame has run.
        frame();
        float vz = o.getComponent<physics::RigidBody>()->velocity().z;
        if (c.pushed)
            EXPECT_GT(vz, 1.f) << c.name;  // forward is -Z: thrown back along +Z
        else
            EXPECT_NEAR(vz, 0.f, 1e-4f) << c.name;
        // The next case puts its block at the same place, so this one must be gone first or the
        // two bodies would overlap and push each other.
        world->destroy(o);
        frame();
    }
}
