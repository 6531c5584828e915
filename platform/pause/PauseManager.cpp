/*
 * Keeps pause and focus as two independent flags in one process-wide record and pushes both onto a
 * world's clock and audio. The setters return early when nothing changes; otherwise they store the
 * flag, apply it to the current world and, for pause only, call the listeners. A second record can
 * hold the session's state while another run uses the first.
 */
#include "platform/pause/PauseManager.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "engine/audio/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace platform {

namespace {

struct State {
    bool paused = false;
    bool focused = true;
    int nextId = 1;
    std::vector<std::pair<int, PauseManager::Listener>> listeners;
};

State& state() {
    static State s;
    return s;
}

// There is room for one saved state, so keepAside and bringBack go in pairs and do not nest.
std::optional<State>& aside() {
    static std::optional<State> s;
    return s;
}

bool subscribed(int id) {
    auto& l = state().listeners;
    return std::any_of(l.begin(), l.end(), [id](const auto& e) { return e.first == id; });
}

}  // namespace

bool PauseManager::isPaused() {
    return state().paused;
}

bool PauseManager::isFocused() {
    return state().focused;
}

// Without a current world the flags are still kept; apply has to be called again once there is
// one.
void PauseManager::apply() {
    if (engine::World* world = engine::World::currentOrNull()) apply(*world);
}

void PauseManager::apply(engine::World& world) {
    const State& s = state();
    world.setTimeScale(s.paused ? 0.f : 1.f);
    if (auto* audio = world.system<engine::audio::Engine>()) {
        // Pause holds "Sounds" and focus holds "Master", so regaining focus while paused lets the
        // music go on at -12 dB with the effects still held.
        audio->holdGroup("Sounds", s.paused);
        audio->holdGroup("Master", !s.focused);
        audio->mixer().setGroupVolume("Master", s.paused ? kPausedMasterDb : 0.f);
    }
}

void PauseManager::setPaused(bool paused) {
    State& s = state();
    if (s.paused == paused) return;
    s.paused = paused;
    engine::log::info("pause: {}", paused ? "paused" : "playing");
    // The world changes before the listeners are told, so they already find the new time scale in
    // place.
    apply();
    // A copy: a listener may subscribe or unsubscribe while it is told. One taken off the list by
    // an earlier listener hears nothing more.
    auto listeners = s.listeners;
    for (auto& [id, f] : listeners)
        if (subscribed(id) && f) f(paused);
}

void PauseManager::togglePause() {
    setPaused(!isPaused());
}

int PauseManager::subscribe(Listener listener) {
    State& s = state();
    int id = s.nextId++;
    if (s.nextId <= 0) s.nextId = 1;
    s.listeners.emplace_back(id, std::move(listener));
    return id;
}

void PauseManager::unsubscribe(int id) {
    std::erase_if(state().listeners, [id](const auto& e) { return e.first == id; });
}

size_t PauseManager::listenerCount() {
    return state().listeners.size();
}

void PauseManager::setFocused(bool focused) {
    State& s = state();
    if (s.focused == focused) return;
    s.focused = focused;
    engine::log::info("pause: the window {} focus", focused ? "has" : "lost");
    apply();
}

void PauseManager::reset() {
    state() = State{};
    apply();
}

void PauseManager::keepAside() {
    aside() = state();
    State fresh;
    // Numbers go on from the session's: a playback's listener that leaves late takes off none of its.
    fresh.nextId = state().nextId;
    state() = fresh;
    apply();
}

void PauseManager::bringBack() {
    // Without a saved state this leaves the running one alone.
    if (!aside()) return;
    state() = std::move(*aside());
    aside().reset();
    apply();
}

}  // namespace platform
