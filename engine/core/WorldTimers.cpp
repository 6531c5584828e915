// The world's timers: calls by method name after a delay (once or repeating), and timed routines,
// both on the game clock and both ending with the component that started them.
#include "engine/core/World.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Reflect.h"

namespace engine {

// ---- Delayed calls ----------------------------------------------------------------------------

void World::invoke(Component& c, std::string_view method, float delay, float repeat, Arg arg) {
    // The name is checked here, when the call is queued, so a misspelt method warns at once and
    // nothing is stored.
    if (!c.typeInfo().method(method)) {
        log::warn("'{}' has no method '{}' to call later", c.typeInfo().name, method);
        return;
    }
    // A negative delay counts as 0, so the call is due at the current time. The handle is stored
    // beside the pointer, and runDelayedCalls finds the owner again through the handle.
    invokes_.push_back(InvokeEntry{&c, c.handle_, std::string(method), time_.time + std::max(0.f, delay),
                                   repeat, std::move(arg)});
}

// Marks entries without erasing them, because a call made by runDelayedCalls may cancel others
// while that loop still holds indices into invokes_. An empty method name matches every entry of
// the component.
void World::cancelInvoke(Component& c, std::string_view method) {
    for (auto& e : invokes_)
        if (e.ownerHandle == c.handle_ && (method.empty() || e.method == method)) e.cancelled = true;
    componentsDirty_ = true;
}

// A repeating call counts until it is cancelled. A one-shot is marked cancelled before its method
// runs, so inside that method it no longer counts.
bool World::isInvoking(const Component& c, std::string_view method) const {
    for (auto& e : invokes_)
        if (!e.cancelled && e.ownerHandle == c.handle_ && (method.empty() || e.method == method)) return true;
    return false;
}

void World::runDelayedCalls() {
    if (time_.timeScale == 0.f) return;
    // Due calls run in the order they fall due; ones added by a call wait for the next frame.
    std::vector<size_t> due;
    // Indices are collected first, since the calls below may grow invokes_. The small tolerance
    // lets a call run now when rounding puts its due time a hair past the clock.
    for (size_t i = 0; i < invokes_.size(); ++i)
        if (!invokes_[i].cancelled && invokes_[i].due <= time_.time + 1e-9) due.push_back(i);
    // A stable sort keeps calls with equal due times in the order they were queued.
    std::stable_sort(due.begin(), due.end(),
                     [this](size_t a, size_t b) { return invokes_[a].due < invokes_[b].due; });
    bool removed = false;
    for (size_t idx : due) {
        InvokeEntry& e = invokes_[idx];
        // A call made earlier in this pass may have cancelled this one.
        if (e.cancelled) continue;
        Component* c = resolveComponent(e.ownerHandle);
        if (!c || c->destroyed_) {
            e.cancelled = true;
            removed = true;
            continue;
        }
        // Copied out because the call can push to invokes_ and move its storage.
        std::string method = e.method;
        Arg arg = e.arg;
        // The next due time counts from the last due time, not from the clock, so lateness does
        // not add up: due at 1.0 with repeat 0.5 and run at 1.02, it is next due at 1.5. An entry
        // runs at most once per pass, however late it is.
        if (e.repeat > 0.f)
            e.due += e.repeat;
        else {
            e.cancelled = true;
            removed = true;
        }
        reflect::call(*c, method, arg);  // may push to invokes_: e is not used after this
    }
    // Erasing waits until the loop is over, as it would shift the entries that the indices in
    // `due` point to.
    if (removed)
        invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(),
                                      [](const InvokeEntry& e) { return e.cancelled; }),
                       invokes_.end());
}

// ---- Routines ---------------------------------------------------------------------------------

void World::scheduleRoutine(RoutineEntry e) {
    // Takes a coroutine that has just been resumed and either destroys it or queues it for its
    // next wait. The error is looked at before done(), since a routine that ended by throwing can
    // also be done and would then vanish without a log line.
    auto& p = e.coro.promise();
    if (p.error) {
        try {
            std::rethrow_exception(p.error);
        } catch (const std::exception& ex) {
            log::error("a routine of '{}' failed: {}", e.owner->typeInfo().name, ex.what());
        }
        e.coro.destroy();
        return;
    }
    if (e.coro.done()) {
        e.coro.destroy();
        return;
    }
    e.frameWait = p.wait == Routine::promise_type::Wait::Frame;
    // A wait of 0.5 seconds begun at time 2.0 wakes at 2.5. For a frame wait runRoutines ignores
    // wakeAt.
    e.wakeAt = time_.time + (e.frameWait ? 0.0 : p.seconds);
    routines_.push_back(e);
}

void World::startRoutine(Component& c, Routine r) {
    if (!r) return;
    if (!c.object_->activeInHierarchy() || c.destroyed_) {
        log::warn("a routine of '{}' on inactive '{}' was not started", c.typeInfo().name, c.object_->name());
        return;
    }
    // release() hands the coroutine over to the entry. It runs up to its first wait before
    // startRoutine returns, so one that never waits is not added to routines_.
    RoutineEntry e{&c, c.handle_, r.release()};
    e.coro.resume();
    scheduleRoutine(e);
}

// Entries stay in place, marked dead, so that indices in runRoutines hold. A routine that is
// running now is passed over, as runRoutines marks its entry dead before resuming it; its frame is
// not destroyed under it.
void World::stopRoutines(Component& c) {
    for (auto& r : routines_)
        if (!r.dead && r.ownerHandle == c.handle_) {
            r.dead = true;
            r.coro.destroy();
            r.coro = {};
        }
}

void World::stopRoutinesOf(GameObject& o) {
    for (auto& c : o.components_) stopRoutines(*c);
}

void World::runRoutines() {
    // The count is fixed up front, so routines added or queued again during this pass wait for the
    // next one.
    size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        if (routines_[i].dead) continue;
        bool ready =
            time_.timeScale > 0.f && (routines_[i].frameWait || routines_[i].wakeAt <= time_.time + 1e-9);
        if (!ready) continue;
        Component* c = resolveComponent(routines_[i].ownerHandle);
        if (!c || c->destroyed_) {
            routines_[i].dead = true;
            if (routines_[i].coro) routines_[i].coro.destroy();
            routines_[i].coro = {};
            continue;
        }
        // Works on a copy, since the resumed routine may start others and move the storage of
        // routines_.
        RoutineEntry e = routines_[i];
        routines_[i].dead = true;  // re-added by scheduleRoutine when it waits again
        routines_[i].coro = {};
        e.dead = false;
        e.coro.resume();
        scheduleRoutine(e);
    }
}

}  // namespace engine
