// The tower stress scene (bench/physics) as a check on the physics system: a run repeats exactly and
// ends where bare Bullet with the same settings ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "bench/physics/StressTower.h"

using engine::Vec3;

namespace {

TEST(PhysicsRuns, TheSameRunEndsTheSameAndMatchesBareBullet) {
    // A small tower hit by the balls: through the engine twice, then on bare Bullet.
    std::vector<Vec3> first, second, bare;
    bench::runStressTower(27, 150, &first);
    bench::runStressTower(27, 150, &second);
    bench::runBareStressTower(27, 150, &bare);
    ASSERT_EQ(first.size(), 27u);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, bare);
    // The tower stood within |z| <= 1; the balls knock some of it back.
    float back = 0.f;
    for (const Vec3& p : first) back = std::min(back, p.z);
    EXPECT_LT(back, -2.f);
}

}  // namespace
