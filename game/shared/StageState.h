// The stage's class-wide state: what the stage controller keeps for the whole process, outliving
// its instance and a reload of the scene. Everything that only reads or writes this state (the
// score, the player's cannon, whether a sub-level is in play) depends on this header, not on the
// stage controller; the controller inherits it, so ButtonCanvas::score names the same value.
#pragma once

#include "engine/core/Handle.h"
#include "engine/storage/Obscured.h"

namespace game {

class CannonController;

struct StageState {
    static engine::storage::ObscuredInt score;
    static engine::Ref<CannonController> player;
    static engine::storage::ObscuredInt extraBallsToAdd;
    static bool initialized;
    static bool canStartCountDown;
    static bool launchApp;
    // A won level played again from the level map (0: none): it scores nothing, its points were
    // counted when it was won. Kept across the reload of RETRY.
    static int replayLevel;
    // RETRY reloads the scene; the fresh controller then starts play at once.
    static bool playOnStart;
    // Keeps the score in the protected store.
    static void storeScore();
    // Back to the state of a fresh process (tests).
    static void resetStatics();
};

}  // namespace game
