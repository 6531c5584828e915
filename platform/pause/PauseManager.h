// The one pause status of the whole process, and what it does to the running world.
//
// Paused, the game clock stands still (time scale 0: physics, routines, delayed calls, tweens,
// countdowns and particles wait), the sound effects are held where they are and the music plays on,
// quieter. Every change of status raises the pause event with the new status. Apart from the status,
// a window in the background holds every voice, music included, until it comes back.
//
// The status outlives scenes: a scene reloaded while paused stays paused until someone resumes.
#pragma once

#include <functional>

namespace engine {
class World;
}

namespace platform {

class PauseManager {
  public:
    using Listener = std::function<void(bool paused)>;

    // The master level while paused: only the music is heard then, the sounds being held.
    static constexpr float kPausedMasterDb = -12.f;

    static bool isPaused();
    // A change applies the time scale and the audio holds to the current world, then tells every
    // listener. Setting the status it already has changes nothing and tells nobody.
    static void setPaused(bool paused);
    static void togglePause();

    // Listeners hear every change; the number returned is for unsubscribe (never 0). A listener
    // may unsubscribe itself, or others, while it is being told.
    static int subscribe(Listener listener);
    static void unsubscribe(int id);
    static size_t listenerCount();

    // The window went to the background (false) or came back (true).
    static void setFocused(bool focused);
    static bool isFocused();

    // Applies the status to the current world again (a world made after the last change), or to
    // the one given (a video that held it still has ended).
    static void apply();
    static void apply(engine::World& world);
    // Playing, focused, nobody listening: as a fresh process (tests).
    static void reset();
    // A run played back beside the session pauses on its own: the session's status and listeners
    // are kept aside meanwhile (as after reset()) and come back as they were.
    static void keepAside();
    static void bringBack();
};

}  // namespace platform
