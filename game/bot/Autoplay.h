// The bot playing the game from its main menu, level after level, through the same taps a person
// uses; `make play` runs it when there is no display.
#pragma once

#include <string>

#include "game/bot/Player.h"

namespace engine::app {
class App;
}

namespace game::bot {

struct AutoplayOptions {
    int levels = 1;      // levels to play from the main menu
    int maxRetries = 3;  // lost sub-levels retried through the loss view before the bot gives up
    LineSink out;        // empty: standard output
    Profile profile;     // how well it plays (default: the sharp aim)
};

// What one autoplay run did.
struct AutoplaySummary {
    int levelsCleared = 0;
    int subLevelsCleared = 0;
    int subLevelsLost = 0;
    int ballsUsed = 0;
    int score = 0;
    int storedLevelSet = 0;
    bool stuck = false;  // the bot could not go on (no button to press, a sub-level that never ends)
};

// Starts at the main menu of the running app and plays `levels` levels, printing one progress
// line per sub-level and a summary. Returns 0 when every level was cleared, 1 otherwise, 2 for
// bad options.
int runAutoplay(engine::app::App& app, const AutoplayOptions& options);
// The same, returning what happened; `error` is set (and nothing played) for bad options.
AutoplaySummary autoplay(engine::app::App& app, const AutoplayOptions& options, std::string& error);

}  // namespace game::bot
