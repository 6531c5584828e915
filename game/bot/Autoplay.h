// The bot: plays the game headless through the same input a person uses (taps on the screen),
// and the level validator that runs it on every template many times.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine::app {
class App;
struct Options;
}  // namespace engine::app

namespace game::bot {

struct AutoplayOptions {
    int levels = 1;  // levels to play from the main menu
};

// Starts at the main menu of the running app and plays `levels` levels, printing one progress
// line per sub-level and a summary. Returns 0 when every level was cleared, 1 otherwise.
int runAutoplay(engine::app::App& app, const AutoplayOptions& options);

struct ValidateOptions {
    int runs = 10;                       // runs per template
    uint64_t seed = 1;                   // first seed; run i uses seed + i
    std::vector<std::string> templates;  // empty: every level and boss template of the game scene
};

// Runs the bot on each template on its own, `runs` times with fixed seeds, and prints per
// template the share of runs cleared within its allowance and the balls used. Returns 0.
int runValidator(const engine::app::Options& base, const ValidateOptions& options);

}  // namespace game::bot
