/*
 * Sets its own removal going at start, then applies the removal zone's shrink step to itself each
 * frame. A step takes a share of the remaining scale, so the piece shrinks fastest at first.
 */
#include "game/obstacles/GlassPieceShrink.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/obstacles/Shrink.h"

namespace game {

TUMBRELIX_DESCRIBE(GlassPieceShrink) {
    t.field("shrinkDuration", &GlassPieceShrink::shrinkDuration);
    t.field("lifeline", &GlassPieceShrink::lifeline);
}

void GlassPieceShrink::start() {
    world().destroy(gameObject(), lifeline);
}

void GlassPieceShrink::update() {
    Shrink::shrinkStep(gameObject(), world().time().deltaTime, shrinkDuration);
}

}  // namespace game
