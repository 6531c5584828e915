/*
 * Start draws one spin speed and hands at most one endless back-and-forth slide to the tween
 * service; update then applies only the spin. The spin flags are read every frame, while the slide
 * flags, lengths and time are read only at start.
 */
#include "game/obstacles/MovementScript.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "platform/tweening/Tweens.h"

namespace game {

using engine::Vec3;

TUMBRELIX_DESCRIBE(MovementScript) {
    t.field("rotateX", &MovementScript::rotateX);
    t.field("rotateY", &MovementScript::rotateY);
    t.field("rotateZ", &MovementScript::rotateZ);
    t.field("X", &MovementScript::X);
    t.field("Y", &MovementScript::Y);
    t.field("Z", &MovementScript::Z);
    t.field("rotVal", &MovementScript::rotVal);
    t.field("moveXVal", &MovementScript::moveXVal);
    t.field("moveYVal", &MovementScript::moveYVal);
    t.field("moveZVal", &MovementScript::moveZVal);
    // The comparison is negated so that a NaN fails the check too, as a negative time does.
    t.field("moveTime", &MovementScript::moveTime).check([](const MovementScript& m, engine::LoadContext& c) {
        // 0 is a jump a frame; a sliver of a second would be thousands of legs in every frame.
        if (m.moveTime != 0.f && !(m.moveTime >= platform::TweenPlan::kMinLegSeconds))
            c.fail(fmt::format("expected 0 or a number of seconds from {} up, found {}",
                               platform::TweenPlan::kMinLegSeconds, m.moveTime));
    });
    t.field("rot", &MovementScript::rot);
}

void MovementScript::start() {
    // The bounds may come in either order: (90, 30) draws between 30 and 90. The draw replaces
    // whatever value was loaded for `rot`.
    rot = engine::random::range(std::min(rotVal.x, rotVal.y), std::max(rotVal.x, rotVal.y));
    platform::TweenPlan slide;
    slide.ease = platform::Ease::Linear;
    slide.loop = platform::Loop::PingPong;
    slide.legs = platform::TweenPlan::kEndless;
    slide.legSeconds = moveTime;
    if (X) {
        // The plan takes its axis as an index, 0 for x, 1 for y and 2 for z, and has room for one,
        // so a slide along two axes at once cannot be set up here.
        slide.axis = 0;
        slide.distance = moveXVal;
    } else if (Y) {
        slide.axis = 1;
        slide.distance = moveYVal;
    } else if (Z) {
        slide.axis = 2;
        slide.distance = moveZVal;
    } else {
        // With no slide axis chosen no tween is started, and the object can still spin.
        return;
    }
    platform::Tweens::of(world()).moveAlongOwnAxis(gameObject(), slide);
}

void MovementScript::update() {
    Vec3 axis(0.f);
    if (rotateZ)
        axis.z = 1.f;
    else if (rotateX)
        axis.x = 1.f;
    else if (rotateY)
        axis.y = 1.f;
    else
        return;
    // Scaling by the frame's time keeps the speed independent of the frame rate: at 90 degrees per
    // second a frame of 0.02 s turns 1.8 degrees.
    transform().rotate(axis * (rot * world().time().deltaTime), engine::Space::Self);
}

}  // namespace game
