// One run of the validator: the bot on one template, one seed, in a fresh app; and the line a
// worker process sends back with its result.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "game/bot/Profile.h"

namespace engine::app {
struct Options;
}

namespace tools {

struct RunResult {
    bool cleared = false;
    int balls = 0;
    int allowance = 0;   // the template's own
    int bonusSpent = 0;  // of the bonus balance, when the run had one
    int carried = 0;     // balls carried into the next sub-level
    int stars = 0;       // the stars the clear earned by the template's thresholds; 0 if not cleared
    std::string error;   // the run could not be played or stalled
};

// `balls`: what the cannon holds at the start; 0 for the template's allowance. `bonus`: the stored
// bonus-ball balance, which the stage then adds to the allowance; -1 for none. Runs in a worker
// process of its own that ends after it: the app is left for the process's exit to drop.
RunResult runTemplate(const engine::app::Options& base, const std::string& name, bool boss, uint64_t seed,
                      const game::bot::Profile& profile, int balls, int bonus = -1);

// Where the runs that fail or stall are kept, to be played again with --replay: validator-runs/ in
// the data folder (--data-dir, else the game's own).
std::filesystem::path failedRunsFolder(const engine::app::Options& base);
// Lets a replay of such a run put the template on the stage as the run did; called by the game's main.
void registerTemplateRunReplays();

std::string encodeRun(const RunResult& r);
// False when the text is not one encodeRun wrote.
bool decodeRun(const std::string& text, RunResult& r);

}  // namespace tools
