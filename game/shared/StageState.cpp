/*
 * Defines the stage's shared values and their starting state. Only the score is written to the
 * protected store here, and only when storeScore is called.
 */
#include "game/shared/StageState.h"

#include "engine/storage/Stores.h"
#include "game/shared/StoredKeys.h"

namespace game {

using engine::storage::ObscuredInt;

ObscuredInt StageState::score = 0;
engine::Ref<CannonController> StageState::player;
ObscuredInt StageState::extraBallsToAdd = 0;
bool StageState::initialized = false;
bool StageState::canStartCountDown = false;
bool StageState::launchApp = false;
int StageState::replayLevel = 0;
bool StageState::playOnStart = false;

void StageState::storeScore() {
    engine::storage::stores().secure().setInt(keys::Score, score);
}

// Repeats the initial values above, so the two must change together; the stored score stays as it
// is.
void StageState::resetStatics() {
    score = 0;
    player = {};
    extraBallsToAdd = 0;
    initialized = false;
    canStartCountDown = false;
    launchApp = false;
    replayLevel = 0;
    playOnStart = false;
}

}  // namespace game
