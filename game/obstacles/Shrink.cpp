/*
 * Both contact callbacks lead to arrive, which lists the object and starts a routine for its
 * removal. Update shrinks what is listed until that routine takes it off and destroys it. The tag
 * is what lets an object in, so clearing it on arrival makes further contacts do nothing.
 */
#include "game/obstacles/Shrink.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "game/stage/ScorePopups.h"

namespace game {

TUMBRELIX_DESCRIBE(Shrink) {
    t.field("waitBeforeDestroy", &Shrink::waitBeforeDestroy);
    t.field("durationToShrink", &Shrink::durationToShrink);
}

void Shrink::start() {
    stage_ = world().findWithTag("ButtonCanvas");
}

void Shrink::shrinkStep(engine::GameObject& o, float dt, float rate) {
    // At dt 0.02 and rate 2, t is 0.04 and a scale of 1 becomes 0.96. Without the clamp a
    // one-second frame would give t = 2 and turn the scale to -1.
    float t = std::clamp(dt * rate, 0.f, 1.f);
    auto& tr = o.transform();
    tr.setLocalScale(tr.localScale() + (engine::Vec3(0.f) - tr.localScale()) * t);
}

void Shrink::update() {
    float dt = world().time().deltaTime;
    for (auto& o : objects)
        if (o) shrinkStep(*o, dt, durationToShrink);
}

void Shrink::onTriggerEnter(engine::physics::Collider& other) {
    arrive(other.gameObject(), other.gameObject());
}

void Shrink::onCollisionEnter(const engine::Collision& c) {
    if (!c.gameObject) return;
    // The tag is checked on the part touched, but the whole body is shrunk and removed.
    arrive(*c.gameObject, c.body ? *c.body : *c.gameObject);
}

void Shrink::arrive(engine::GameObject& tagged, engine::GameObject& body) {
    bool obstacle = tagged.compareTag("Obstacles");
    if (!obstacle && !tagged.compareTag("Ball")) return;
    if (obstacle && stage_ && stage_->sendMessage("AddScore") > 0)
        ScorePopups::blockScored(world(), body.transform().position());
    tagged.setTag("Untagged");
    objects.emplace_back(&body);
    startRoutine(removeLater(&body));
}

engine::Routine Shrink::removeLater(engine::ObjectRef o) {
    co_await engine::waitSeconds(waitBeforeDestroy);
    // Taken off the list first, so update no longer shrinks it.
    std::erase(objects, o);
    // The object may have been removed by something else during the wait.
    if (o) world().destroy(*o);
}

}  // namespace game
