#include "game/stage/NoOfBalls.h"

namespace game {

// A template with no ball, or a negative count, would be lost the moment it is built.
TUMBRELIX_DESCRIBE(NoOfBalls) {
    t.field("noOfBalls", &NoOfBalls::noOfBalls).range(kMinBalls, kMaxBalls);
}

}  // namespace game
