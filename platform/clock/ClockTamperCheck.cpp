/*
 * Finds jumps of the wall clock by comparing how far it and the monotonic clock have moved since a
 * shared reference was taken. Listeners hear of a drift beyond the tolerance after a new reference
 * has been taken. Entries whose owner is gone are skipped in that round and erased at its end.
 */
#include "platform/clock/ClockTamperCheck.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/Log.h"

namespace platform {

ClockTamperCheck& ClockTamperCheck::device() {
    static ClockTamperCheck check(Clock::device());
    return check;
}

void ClockTamperCheck::arm() {
    wallAtArm_ = clock_.wallNow();
    monotonicAtArm_ = clock_.monotonicNow();
    armed_ = true;
}

bool ClockTamperCheck::check() {
    if (!armed_) {
        arm();
        return false;
    }
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    auto wallMoved = duration_cast<milliseconds>(clock_.wallNow() - wallAtArm_);
    auto realMoved = duration_cast<milliseconds>(clock_.monotonicNow() - monotonicAtArm_);
    // If the wall clock moved 3610 s while 10 s really passed, the drift is +3600000 ms. A drift
    // of exactly the tolerance still passes.
    ClockTamper t{wallMoved - realMoved};
    if (t.drift <= tolerance_ && t.drift >= -tolerance_) return false;
    // Re-arming comes before the listeners run, so one that calls check() itself does not find the
    // same drift again.
    arm();
    engine::log::warn("the wall clock moved {:.1f} s {} than real time: clock tampering",
                      double(std::abs(t.drift.count())) / 1000.0, t.drift.count() > 0 ? "further" : "less");
    // A listener may subscribe or unsubscribe: call a copy, and drop those whose owner is gone.
    auto current = listeners_;
    for (auto& e : current) {
        // Resolved anew for each entry, because an earlier listener may have destroyed this one's
        // owner.
        if (e.owned && !engine::resolveComponent(e.owner)) continue;
        e.listener(t);
    }
    listeners_.erase(
        std::remove_if(listeners_.begin(), listeners_.end(),
                       [](const Entry& e) { return e.owned && !engine::resolveComponent(e.owner); }),
        listeners_.end());
    return true;
}

int ClockTamperCheck::addListener(Listener listener, const engine::Component* owner) {
    int id = nextId_++;
    // The owned flag keeps a listener that was given no owner from being pruned as one whose owner
    // is gone.
    listeners_.push_back({id, std::move(listener), engine::handleOf(owner), owner != nullptr});
    return id;
}

void ClockTamperCheck::removeListener(int id) {
    listeners_.erase(
        std::remove_if(listeners_.begin(), listeners_.end(), [id](const Entry& e) { return e.id == id; }),
        listeners_.end());
}

}  // namespace platform
