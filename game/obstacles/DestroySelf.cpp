/*
 * Schedules the object's removal from start, with the delay `lifeLine` holds at that moment.
 */
#include "game/obstacles/DestroySelf.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace game {

TUMBRELIX_DESCRIBE(DestroySelf) {
    t.field("lifeLine", &DestroySelf::lifeLine);
}

void DestroySelf::start() {
    world().destroy(gameObject(), lifeLine);
}

}  // namespace game
