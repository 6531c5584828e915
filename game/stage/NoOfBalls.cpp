#include "game/stage/NoOfBalls.h"

namespace game {

TUMBRELIX_DESCRIBE(NoOfBalls) { t.field("noOfBalls", &NoOfBalls::noOfBalls); }

}  // namespace game
