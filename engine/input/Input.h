// Player input as game code reads it: the primary pointer (the mouse, or the first touch on a
// phone) and named buttons. Backends and the automation console feed events in; each frame starts
// with beginFrame(), which applies what arrived since the last frame.
//
// Positions are in pixels from the bottom-left corner of the screen.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Math.h"

namespace engine::input {

class Input {
  public:
    // ---- Read by game code
    // The primary pointer: pressed this frame, held, released this frame.
    bool pointerDown() const { return down_; }
    bool pointerHeld() const { return held_; }
    bool pointerUp() const { return up_; }
    Vec2 pointerPosition() const { return position_; }
    // 0 or 1: the primary pointer is all the game uses.
    int touchCount() const { return held_ ? 1 : 0; }

    // Named buttons, e.g. "Fire1" (the primary pointer or left Ctrl). Keys are named as SDL names
    // them ("Left Ctrl", "Escape", "Space").
    bool buttonDown(std::string_view name) const;
    bool button(std::string_view name) const;
    bool buttonUp(std::string_view name) const;
    void bindButton(std::string name, std::string key);

    Vec2 screenSize() const { return screen_; }
    void setScreenSize(Vec2 s) { screen_ = s; }

    // Text typed this frame (UTF-8, as the keyboard's layout and input method composed it); empty
    // when nothing was typed. Keys such as Backspace come as key presses, not as text.
    const std::string& textTyped() const { return typed_; }

    // ---- Fed by backends and the console
    void pointerPress(Vec2 at);
    void pointerRelease(Vec2 at);
    void pointerMove(Vec2 at);
    void keyPress(std::string key);
    void keyRelease(std::string key);
    void typeText(std::string text);
    // Applies queued events. A press and its release never land in the same frame, so a tap
    // is always seen as held for at least one frame.
    void beginFrame();
    bool hasQueuedEvents() const { return !queue_.empty(); }
    void reset();

    // Asks the device to vibrate; logs a line where the device has none.
    void vibrate();
    int vibrations() const { return vibrations_; }

    struct Event {
        enum Kind { Press, Release, Move, KeyPress, KeyRelease, Text } kind;
        Vec2 at{0.f};
        std::string key;
    };
    // Every event passes here on its way in, from backends and the console alike: a recording keeps
    // it, a replay holds live ones back (false drops it).
    void setFilter(std::function<bool(const Event&)> filter) { filter_ = std::move(filter); }
    void queue(Event e);

  private:
    bool keyHeld(std::string_view key) const;
    bool keyDownNow(std::string_view key) const;
    bool keyUpNow(std::string_view key) const;

    std::deque<Event> queue_;
    bool down_ = false, held_ = false, up_ = false;
    Vec2 position_{0.f};
    Vec2 screen_{540.f, 960.f};
    std::unordered_set<std::string> keysHeld_, keysDown_, keysUp_;
    std::string typed_;
    std::unordered_map<std::string, std::vector<std::string>> bindings_{{"Fire1", {"Left Ctrl"}}};
    int vibrations_ = 0;
    std::function<bool(const Event&)> filter_;
};

// The input of the running game.
Input& current();

}  // namespace engine::input
