// What the game's services need from the application when it starts: the rewarded-video service
// initialised in test mode with the game's id (--ads-game-id to use another), so the continue and
// the daily reward's second helping have videos from the first frame; and the way to quit.
#pragma once

namespace game {

// Adds the option and the start-up step; called by game::registerModule().
void registerServicesStartup();

}  // namespace game
