/*
 * Moves objects along one of their own axes by adding, each frame, the difference between the
 * share of the way now due and the share already travelled. Starting a tween checks its plan and
 * puts it in a list; frameEnd then advances the list by the frame's delta time and drops tweens
 * that have finished or lost their object. Working in differences lets other code move the object
 * meanwhile without the tween pulling it back.
 */
#include "platform/tweening/Tweens.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace platform {

using engine::Vec3;

Tweens& Tweens::of(engine::World& world) {
    if (Tweens* t = world.system<Tweens>()) return *t;
    return world.addSystem<Tweens>(world, Key{});
}

// A result of 0 means that the plan was refused and nothing was started.
TweenId Tweens::moveAlongOwnAxis(engine::GameObject& object, const TweenPlan& plan) {
    if (plan.axis < 0 || plan.axis > 2 || !std::isfinite(plan.distance) || !std::isfinite(plan.legSeconds) ||
        plan.legs == 0 || plan.legs < TweenPlan::kEndless) {
        engine::log::warn("tween on '{}': axis {} distance {} leg {} s legs {} cannot run", object.name(),
                          plan.axis, plan.distance, plan.legSeconds, plan.legs);
        return 0;
    }
    TweenPlan kept = plan;
    // The minimum limits how many legs advance has to step through in a long frame. Zero or less
    // is let through and runs as one whole leg a frame.
    if (plan.legSeconds > 0.f && plan.legSeconds < TweenPlan::kMinLegSeconds) {
        engine::log::warn("tween on '{}': a leg of {} s is too short; it runs at {} s", object.name(),
                          plan.legSeconds, TweenPlan::kMinLegSeconds);
        kept.legSeconds = TweenPlan::kMinLegSeconds;
    }
    Vec3 axis(0.f);
    axis[plan.axis] = 1.f;
    // The rotation turns the axis into the parent's space, where local positions are measured. It
    // is taken once, so turning the object later does not bend its path.
    Tween t{nextId_++, &object, object.transform().localRotation() * axis, kept};
    tweens_.push_back(t);
    return t.id;
}

bool Tweens::kill(TweenId id) {
    auto it = std::find_if(tweens_.begin(), tweens_.end(), [id](const Tween& t) { return t.id == id; });
    if (it == tweens_.end()) return false;
    tweens_.erase(it);
    return true;
}

int Tweens::killAllOf(const engine::GameObject& object) {
    engine::ObjectRef ref(&object);
    auto gone =
        std::remove_if(tweens_.begin(), tweens_.end(), [&](const Tween& t) { return t.object == ref; });
    int n = int(tweens_.end() - gone);
    tweens_.erase(gone, tweens_.end());
    return n;
}

bool Tweens::isRunning(TweenId id) const {
    return std::any_of(tweens_.begin(), tweens_.end(), [id](const Tween& t) { return t.id == id; });
}

bool Tweens::moveTo(Tween& t, float share) {
    engine::GameObject* o = t.object.get();
    if (!o) return false;
    engine::Transform& tr = o->transform();
    // With a distance of 10, going from share 0.25 to 0.75 adds 5 along the direction.
    tr.setLocalPosition(tr.localPosition() + t.direction * (t.plan.distance * (share - t.travelled)));
    t.travelled = share;
    return true;
}

bool Tweens::advance(Tween& t, double dt) {
    if (!t.object) return false;  // removed with its object
    t.elapsed += dt;
    const double leg = std::max(0.0, double(t.plan.legSeconds));
    // Several legs can pass in one long frame; each ends exactly where it should.
    while (leg <= 0.0 || t.elapsed >= leg) {
        const bool back = t.plan.loop == Loop::PingPong && t.leg % 2 == 1;
        if (!moveTo(t, back ? 0.f : 1.f)) return false;
        // The surplus carries over: in PingPong with legs of 1 s, 2.5 s elapsed goes out, comes
        // back and leaves 0.5 s for the third leg.
        t.elapsed = leg > 0.0 ? t.elapsed - leg : 0.0;
        ++t.leg;
        if (t.plan.legs != TweenPlan::kEndless && t.leg >= t.plan.legs) return false;
        // Comes after the leg count check, so the last leg of a Restart tween leaves the object at
        // the far end.
        if (t.plan.loop == Loop::Restart && !moveTo(t, 0.f)) return false;
        if (leg <= 0.0) return true;  // an endless tween of no duration: one leg a frame
    }
    const float done = ease(t.plan.ease, float(t.elapsed / leg));
    const bool back = t.plan.loop == Loop::PingPong && t.leg % 2 == 1;
    return moveTo(t, back ? 1.f - done : done);
}

void Tweens::frameEnd() {
    const double dt = world_.time().deltaTime;
    size_t kept = 0;
    for (size_t i = 0; i < tweens_.size(); ++i) {
        if (!advance(tweens_[i], dt)) continue;
        // Survivors move down over the dropped entries, keeping their order, and the resize cuts
        // off the rest.
        if (kept != i) tweens_[kept] = tweens_[i];
        ++kept;
    }
    tweens_.resize(kept);
}

}  // namespace platform
