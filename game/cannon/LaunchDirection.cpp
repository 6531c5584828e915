/*
 * Makes the launch direction available to data under the name "direction".
 */
#include "game/cannon/LaunchDirection.h"

namespace game {

TUMBRELIX_DESCRIBE(LaunchDirection) {
    t.field("direction", &LaunchDirection::direction);
}

}  // namespace game
