// What a run's digest takes in from the stage: every obstacle's pose and the score. With the stores
// (which the tape takes in itself), two runs that end alike in these have played alike.
#pragma once

namespace game {

// Adds the stage's parts to the digest of every run the app records or replays; called by
// game::registerModule().
void registerRunDigest();

}  // namespace game
