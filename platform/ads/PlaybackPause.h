// Holds the game still while a video covers the screen: the time scale at 0 and the sound muted
// (the mixer's Master group at silence, the engine's audio having no pause of its own), each put
// back as it was when the pause ends. A world without audio (headless) only stops its time.
#pragma once

namespace engine {
class World;
}

namespace platform {

class PlaybackPause {
  public:
    void begin(engine::World& world);
    // Puts back what begin() changed; nothing when no pause is held.
    void end(engine::World& world);
    bool held() const { return held_; }

  private:
    bool held_ = false;
    bool muted_ = false;
    float timeScale_ = 1.f;
    float masterDb_ = 0.f;
};

}  // namespace platform
