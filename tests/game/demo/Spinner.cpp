/*
 * Each update turns the object by speed times the frame's time and adds the same step to angle.
 */
#include "tests/game/demo/Spinner.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace game {

TUMBRELIX_DESCRIBE(Spinner) {
    t.field("speed", &Spinner::speed);
    t.field("angle", &Spinner::angle);
    t.field("turns", &Spinner::turns);
    t.method("Reverse", &Spinner::reverse);
}

void Spinner::update() {
    float step = speed * world().time().deltaTime;
    angle += step;
    // Rounds towards zero: 725 or -725 degrees gives 2.
    turns = int(std::fabs(angle) / 360.f);
    transform().rotate(engine::Vec3(0.f, 1.f, 0.f), step);
}

}  // namespace game
