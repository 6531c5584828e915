// What an armed press launches.
#include <gtest/gtest.h>

#include "game/abilities/AbilityAssets.h"
#include "game/abilities/AbilityShot.h"
#include "tests/game/abilities/AbilityFixture.h"

using namespace engine;
using game::planShot;

namespace {

// Checks the arithmetic of a shot without firing one: planShot turns a record, the loaded ball,
// the muzzle, the aim and a base force into a list of projectiles with their positions, directions
// and forces. A row is centred on the muzzle and laid out in axes that turn with the aim, while
// the projectiles fly parallel to it. extraBallStart then finds room beside such a row for one
// more ball. Positions and directions are compared within 0.0001, to allow for rounding.
void expectNear(Vec3 a, Vec3 b, const std::string& what) {
    EXPECT_LT(glm::length(a - b), 1e-4f) << what << ": (" << a.x << ", " << a.y << ", " << a.z << ")";
}

}  // namespace

TEST_F(AbilityFixture, AnArmedShotsProjectilesPositionsAndForces) {
    const Template ball = assets::loadTemplate("balls/ball1");
    // The aim has length 2 on purpose of the check: the planned directions must come out with
    // length 1, so the aim's length must not carry over.
    const Vec3 muzzle(0, 1, 5), aim(0, 0, -2);  // straight ahead: right is +x
    struct Expect {
        const char* templ;
        Vec3 position;
        float force;
    };
    struct Case {
        const char* name;
        game::AbilityRef ability;
        std::vector<Expect> spawns;
    };
    auto make = [](auto change) {
        auto a = std::make_shared<game::Ability>();
        change(*a);
        return game::AbilityRef(a);
    };
    const Template bouncy = assets::loadTemplate("abilities/bouncyBall");
    // In a row of n, ball i stands at (i - (n - 1) / 2) steps from the muzzle. Three balls 0.9
    // apart stand at -0.9, 0 and 0.9; two stand at -0.45 and 0.45, leaving the muzzle itself
    // empty.
    const Case cases[] = {
        {"no ability", nullptr, {{"balls/ball1", muzzle, 6000}}},
        {"shipped spread shot",
         game::abilities::loadAbility("SpreadShot"),
         {{"balls/ball1", muzzle - Vec3(0.9f, 0, 0), 6000},
          {"balls/ball1", muzzle, 6000},
          {"balls/ball1", muzzle + Vec3(0.9f, 0, 0), 6000}}},
        {"shipped heavy ball",
         game::abilities::loadAbility("HeavyBall"),
         {{"abilities/heavyBall", muzzle, 15000}}},
        {"shipped bounce buddy: the alternative beside the ball",
         game::abilities::loadAbility("BounceBuddy"),
         {{"balls/ball1", muzzle, 6000}, {"abilities/bouncyBall", muzzle + Vec3(0.9f, 0, 0), 6000}}},
        {"two with no offset, up and along the aim, extra force",
         make([](game::Ability& a) {
             a.ShouldSpawnMultiple = true;
             a.NumberOfProjectiles = 2;
             // ExtraForce is added to the base force and may be negative: 6000 - 1000 gives 5000.
             // With no offset set, the row falls back to a step of 0.9 to the right, so the balls
             // do not start inside one another.
             a.ExtraForce = -1000;
         }),
         {{"balls/ball1", muzzle - Vec3(0.45f, 0, 0), 5000},
          {"balls/ball1", muzzle + Vec3(0.45f, 0, 0), 5000}}},
        {"a row across up and along the aim",
         make([](game::Ability& a) {
             a.ShouldSpawnMultiple = true;
             a.NumberOfProjectiles = 2;
             // The offset reads right, up, along the aim. With the aim towards -z, {0, 1, 2}
             // becomes (0, 1, -2) in the world, and half of it either side of the muzzle puts the
             // balls at (0, 0.5, 6) and (0, 1.5, 4).
             a.spreadOffset = {0, 1, 2};
         }),
         {{"balls/ball1", muzzle - Vec3(0, 0.5f, -1), 6000},
          {"balls/ball1", muzzle + Vec3(0, 0.5f, -1), 6000}}},
        {"multiple not asked for: one",
         make([](game::Ability& a) { a.NumberOfProjectiles = 5; }),
         {{"balls/ball1", muzzle, 6000}}},
        {"only the alternative, several",
         make([&](game::Ability& a) {
             a.AlternativeProjectile = bouncy;
             // The alternative takes the place of the loaded ball throughout the row; without this
             // flag, as with the bounce buddy, it flies beside the ball.
             a.OnlyShootAlternative = true;
             a.ShouldSpawnMultiple = true;
             a.NumberOfProjectiles = 3;
             a.spreadOffset = {1, 0, 0};
         }),
         {{"abilities/bouncyBall", muzzle - Vec3(1, 0, 0), 6000},
          {"abilities/bouncyBall", muzzle, 6000},
          {"abilities/bouncyBall", muzzle + Vec3(1, 0, 0), 6000}}},
    };
    for (const Case& c : cases) {
        auto plan = planShot(c.ability.get(), ball, muzzle, aim, 6000.f);
        // Stops the test on a wrong count, as the loop indexes the expected list by the plan's
        // size.
        ASSERT_EQ(plan.size(), c.spawns.size()) << c.name;
        for (size_t i = 0; i < plan.size(); ++i) {
            const std::string what = std::string(c.name) + " #" + std::to_string(i);
            EXPECT_EQ(plan[i].projectile.name, c.spawns[i].templ) << what;
            expectNear(plan[i].position, c.spawns[i].position, what);
            expectNear(plan[i].direction, Vec3(0, 0, -1), what);  // parallel to the aim
            EXPECT_FLOAT_EQ(plan[i].force, c.spawns[i].force) << what;
        }
    }
}

TEST_F(AbilityFixture, TheRowTurnsWithTheAim) {
    auto a = std::make_shared<game::Ability>();
    a->ShouldSpawnMultiple = true;
    a->NumberOfProjectiles = 3;
    a->spreadOffset = {1, 0, 0};
    const Template ball = assets::loadTemplate("balls/ball1");
    // Aiming along +x, the row lies along z; aiming straight up it still has a width.
    auto plan = planShot(a.get(), ball, Vec3(0), Vec3(3, 0, 0), 1.f);
    // Right is the aim crossed with up: +x with +y gives +z, so the left ball stands at -z.
    expectNear(plan[0].position, Vec3(0, 0, -1), "along +x, left");
    expectNear(plan[2].direction, Vec3(1, 0, 0), "along +x, direction");
    plan = planShot(a.get(), ball, Vec3(0), Vec3(0, 5, 0), 1.f);
    // Straight up, that cross product is zero and gives no sideways direction, so the row has to
    // fall back to +x.
    expectNear(plan[2].position, Vec3(1, 0, 0), "straight up");
    // A zero aim cannot be normalised; the plan must use -z instead of passing on invalid numbers.
    plan = planShot(a.get(), ball, Vec3(0), Vec3(0), 1.f);
    expectNear(plan[1].direction, Vec3(0, 0, -1), "no aim");
}

// The spread row of three balls 0.9 apart (radius 0.4) straight ahead; the extra ball is 0.4 too.
TEST_F(AbilityFixture, TheExtraBallOfADoubleShotStartsBesideTheRow) {
    const Vec3 muzzle(0, 1, 5), aim(0, 0, -2);
    // Balls of radius 0.4 touch at 0.8 between centres, and the expected starts keep 0.9. A point
    // at x = 1 overlaps the ball at 0.9, so it moves out to 1.8. From the muzzle itself there is
    // no direction to follow, so the ball goes right, past the whole row, to 1.8 as well.
    const std::vector<game::BodyExtent> row = {
        {{-0.9f, 1, 5}, 0.4f}, {{0, 1, 5}, 0.4f}, {{0.9f, 1, 5}, 0.4f}};
    struct Case {
        const char* what;
        Vec3 point;
        Vec3 start;
    } cases[] = {
        {"in the row's right end: one clear step beyond it", {1, 1, 5}, {1.8f, 1, 5}},
        {"on the left", {-1.2f, 1, 5}, {-1.8f, 1, 5}},
        {"already clear", {3, 1, 5}, {3, 1, 5}},
        {"above the middle ball: straight up until clear", {0, 1.5f, 5}, {0, 1.9f, 5}},
        {"on the muzzle: to the right", {0, 1, 5}, {1.8f, 1, 5}},
    };
    for (const Case& c : cases)
        expectNear(game::extraBallStart(row, muzzle, aim, c.point, 0.4f), c.start, c.what);
    // With nothing to avoid, the point comes back unchanged.
    expectNear(game::extraBallStart({}, muzzle, aim, {1, 1, 5}, 0.4f), {1, 1, 5}, "no row");
}
