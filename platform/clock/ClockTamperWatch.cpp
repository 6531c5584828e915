/*
 * Puts a single component into the world that turns each gain of focus into a run of the device's
 * tamper check.
 */
#include "platform/clock/ClockTamperWatch.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "platform/clock/ClockTamperCheck.h"

namespace platform {

TUMBRELIX_DESCRIBE(ClockTamperWatch) {}

ClockTamperWatch& ClockTamperWatch::install(engine::World& world) {
    // An existing watch is reused, so installing again does not double the checks.
    if (auto* w = world.findObjectOfType<ClockTamperWatch>(true)) return *w;
    engine::GameObject& o = world.createObject(kObjectName);
    o.dontDestroyOnLoad();
    return o.addComponent<ClockTamperWatch>();
}

void ClockTamperWatch::onApplicationFocus(bool focused) {
    if (focused) ClockTamperCheck::device().check();
}

}  // namespace platform
