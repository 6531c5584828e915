/*
 * Each frame compares the positions of the tagged objects with the box and destroys those outside.
 * An obstacle first sends "AddScore" to the stage object looked up at start, if one was found.
 */
#include "game/obstacles/PlayAreaBounds.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace game {

TUMBRELIX_DESCRIBE(PlayAreaBounds) {
    t.field("min", &PlayAreaBounds::min);
    t.field("max", &PlayAreaBounds::max);
}

void PlayAreaBounds::start() {
    stage_ = world().findWithTag("ButtonCanvas");
    if (!(min.x < max.x && min.y < max.y && min.z < max.z))
        engine::log::warn("PlayAreaBounds on '{}': min must be below max on every axis; nothing is culled",
                          gameObject().name());
}

bool PlayAreaBounds::contains(const engine::Vec3& p) const {
    // A point exactly on a face counts as inside.
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
}

void PlayAreaBounds::update() {
    // With min.x above max.x, contains is false for every point, and without this check every
    // tagged object would be removed. The negated form also catches NaN bounds.
    if (!(min.x < max.x && min.y < max.y && min.z < max.z)) return;
    for (const char* tag : {"Obstacles", "Ball", "barrel"}) {
        // Gathered first: untagging changes the list being read.
        leaving_.clear();
        for (auto* o : world().findAllWithTag(tag))
            if (!o->destroyPending() && !contains(o->transform().position())) leaving_.push_back(o);
        for (auto* o : leaving_) {
            // An obstacle still counts until it scores: the sub-level must stay winnable.
            if (o->compareTag("Obstacles") && stage_) stage_->sendMessage("AddScore");
            // Untagged along with the destroy call, so a later search by tag cannot find the
            // obstacle and score it again.
            o->setTag("Untagged");
            world().destroy(*o);
        }
    }
}

}  // namespace game
