/*
 * Turns a queue of raw events into per-frame state: what went down, what is held and what went up,
 * for the pointer and for each key. Feeding methods append through queue(), where a filter may
 * drop an event, and nothing they bring is visible until beginFrame() applies it. beginFrame()
 * clears last frame's edges and text, then works through the queue in order, stopping early when
 * the pointer or a key would change twice. The button queries read that state through bindings_,
 * so beginFrame() has to run once per frame before game code asks.
 */
#include "engine/input/Input.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace engine::input {

// Built on the first call and shared by all callers.
Input& current() {
    static Input in;
    return in;
}

void Input::queue(Event e) {
    // The filter sees the event before it is queued, so a refused one leaves no trace in the
    // state.
    if (filter_ && !filter_(e)) return;
    queue_.push_back(std::move(e));
}

void Input::pointerPress(Vec2 at) {
    queue({Event::Press, at, {}});
}
void Input::pointerRelease(Vec2 at) {
    queue({Event::Release, at, {}});
}
void Input::pointerMove(Vec2 at) {
    queue({Event::Move, at, {}});
}
void Input::keyPress(std::string key) {
    queue({Event::KeyPress, {}, std::move(key)});
}
void Input::keyRelease(std::string key) {
    queue({Event::KeyRelease, {}, std::move(key)});
}

void Input::typeText(std::string text) {
    if (!text.empty()) queue({Event::Text, {}, std::move(text)});
}

void Input::beginFrame() {
    down_ = up_ = false;
    typed_.clear();
    keysDown_.clear();
    keysUp_.clear();
    bool pointerChanged = false;
    std::unordered_set<std::string> keysChanged;
    // Returning from inside the loop leaves the current event and all behind it queued, which
    // keeps their order. Press, release, press arriving together take three frames: down, then up,
    // then down again.
    while (!queue_.empty()) {
        Event& e = queue_.front();
        switch (e.kind) {
            case Event::Move:
                position_ = e.at;
                break;
            case Event::Press:
            case Event::Release: {
                bool press = e.kind == Event::Press;
                // The repeat is still popped below, but its position is not applied.
                if (press == held_) break;   // a repeat: nothing changes
                if (pointerChanged) return;  // the opposite edge waits for the next frame
                pointerChanged = true;
                position_ = e.at;
                held_ = press;
                (press ? down_ : up_) = true;
                break;
            }
            case Event::KeyPress:
            case Event::KeyRelease: {
                bool press = e.kind == Event::KeyPress;
                if (press == (keysHeld_.count(e.key) > 0)) break;
                // Different keys may change in one frame, the same key may not. With A pressed, A
                // released and B pressed in the queue, this frame shows A down; A up and B down
                // come together in the next.
                if (keysChanged.count(e.key)) return;
                keysChanged.insert(e.key);
                if (press) {
                    keysHeld_.insert(e.key);
                    keysDown_.insert(e.key);
                } else {
                    keysHeld_.erase(e.key);
                    keysUp_.insert(e.key);
                }
                break;
            }
            case Event::Text:
                // For text events `key` carries the typed text, and several in one frame are
                // joined.
                typed_ += e.key;
                break;
        }
        queue_.pop_front();
    }
}

// Held keys and the pointer are let go without an up edge. The pointer position, screen size,
// bindings, filter and vibration count stay.
void Input::reset() {
    queue_.clear();
    down_ = held_ = up_ = false;
    keysHeld_.clear();
    keysDown_.clear();
    keysUp_.clear();
    typed_.clear();
}

bool Input::keyHeld(std::string_view key) const {
    return keysHeld_.count(std::string(key)) > 0;
}
bool Input::keyDownNow(std::string_view key) const {
    return keysDown_.count(std::string(key)) > 0;
}
bool Input::keyUpNow(std::string_view key) const {
    return keysUp_.count(std::string(key)) > 0;
}

void Input::bindButton(std::string name, std::string key) {
    // Adds to the keys already bound to the name, so "Fire1" keeps Left Ctrl.
    bindings_[std::move(name)].push_back(std::move(key));
}

namespace {
bool pointerButton(std::string_view name) {
    return name == "Fire1";
}
}  // namespace

// A name without bindings is read as a key name, so "Space" works unbound. Once a name has
// bindings, just those keys count, plus the pointer for "Fire1".
bool Input::buttonDown(std::string_view name) const {
    if (pointerButton(name) && down_) return true;
    auto it = bindings_.find(std::string(name));
    if (it == bindings_.end()) return keyDownNow(name);
    return std::any_of(it->second.begin(), it->second.end(), [&](auto& k) { return keyDownNow(k); });
}

bool Input::button(std::string_view name) const {
    if (pointerButton(name) && held_) return true;
    auto it = bindings_.find(std::string(name));
    if (it == bindings_.end()) return keyHeld(name);
    return std::any_of(it->second.begin(), it->second.end(), [&](auto& k) { return keyHeld(k); });
}

bool Input::buttonUp(std::string_view name) const {
    if (pointerButton(name) && up_) return true;
    auto it = bindings_.find(std::string(name));
    if (it == bindings_.end()) return keyUpNow(name);
    // Each bound key is judged by itself: letting one go reports up even while another is held.
    return std::any_of(it->second.begin(), it->second.end(), [&](auto& k) { return keyUpNow(k); });
}

void Input::vibrate() {
    ++vibrations_;
    log::info("vibrate: this device has no vibration motor");
}

}  // namespace engine::input
