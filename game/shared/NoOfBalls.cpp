#include "game/shared/NoOfBalls.h"

#include <string>

namespace game {

// A template with no ball, or a negative count, would be lost the moment it is built.
TUMBRELIX_DESCRIBE(NoOfBalls) {
    t.field("noOfBalls", &NoOfBalls::noOfBalls).range(kMinBalls, kMaxBalls);
    // Fewer balls must earn more stars, and a star past the allowance could never be earned.
    t.field("threeStarBalls", &NoOfBalls::threeStarBalls)
        .range(0, kMaxBalls)
        .check([](const NoOfBalls& n, engine::LoadContext& ctx) {
            if (n.threeStarBalls > n.noOfBalls)
                ctx.fail("is " + std::to_string(n.threeStarBalls) + ", more than the allowance 'noOfBalls' " +
                         std::to_string(n.noOfBalls));
        });
    t.field("twoStarBalls", &NoOfBalls::twoStarBalls)
        .range(0, kMaxBalls)
        .check([](const NoOfBalls& n, engine::LoadContext& ctx) {
            if (n.twoStarBalls > n.noOfBalls)
                ctx.fail("is " + std::to_string(n.twoStarBalls) + ", more than the allowance 'noOfBalls' " +
                         std::to_string(n.noOfBalls));
            else if (n.twoStarBalls > 0 && n.twoStarBalls < n.threeStarBalls)
                ctx.fail("is " + std::to_string(n.twoStarBalls) + ", fewer than 'threeStarBalls' " +
                         std::to_string(n.threeStarBalls));
        });
}

}  // namespace game
