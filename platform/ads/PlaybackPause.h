// Holds the game still while a video covers the screen: the time scale at 0 and the sound muted
// (the mixer's Master group at silence, the engine's audio having no pause of its own). When the
// pause ends, the pause manager's status then in force is applied again rather than what was there
// before the video: the game may have been paused meanwhile (the window left and come back), and
// then it stays still and quiet behind the pause panel. A world without audio (headless) only
// stops its time.
#pragma once

namespace engine {
class World;
}

namespace platform {

class PlaybackPause {
  public:
    void begin(engine::World& world);
    // Gives the world back to the pause status; nothing when no pause is held.
    void end(engine::World& world);
    bool held() const { return held_; }

  private:
    bool held_ = false;
};

}  // namespace platform
