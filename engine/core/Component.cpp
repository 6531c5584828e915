/*
 * Forwards lookups, delayed calls and routines to the world of the owning object, so object_ must
 * be set before they are used. Switching a component on or off updates the world's lists first and
 * then runs the matching hook.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

Transform& Component::transform() const {
    return object_->transform();
}
World& Component::world() const {
    return object_->world();
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyed_ && object_->activeInHierarchy();
}

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (on)
        world().listComponent(*this);
    else
        world().unlistComponent(*this);
    // On an inactive or still building object the flag and lists have changed, but no hook runs
    // here.
    if (destroyed_ || !object_->activeInHierarchy() || object_->building_) return;
    // The flag pairs the hooks and is set before each call, so a hook that calls setEnabled()
    // itself sees the current state.
    if (on && !enabledCalled_) {
        enabledCalled_ = true;
        onEnable();
    } else if (!on && enabledCalled_) {
        enabledCalled_ = false;
        onDisable();
    }
}

void Component::invoke(std::string_view method, float delay, float repeat, Arg arg) {
    world().invoke(*this, method, delay, repeat, std::move(arg));
}
void Component::cancelInvoke(std::string_view method) {
    world().cancelInvoke(*this, method);
}
bool Component::isInvoking(std::string_view method) const {
    return world().isInvoking(*this, method);
}
void Component::startRoutine(Routine routine) {
    world().startRoutine(*this, std::move(routine));
}
void Component::stopAllRoutines() {
    world().stopRoutines(*this);
}

}  // namespace engine
