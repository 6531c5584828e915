// The level validator: the bot plays each level and boss template of the game scene on its own,
// many times with fixed seeds, and reports how often it clears each within its balls. It is how
// the ball allowances are tuned (`tumbrelix --headless --validate`).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/bot/Player.h"

namespace engine::app {
struct Options;
}

namespace tools {

struct ValidateOptions {
    int runs = 10;                       // runs per template
    uint64_t seed = 1;                   // first seed; run i uses seed + i
    std::vector<std::string> templates;  // empty: every level and boss template of the game scene
    game::bot::LineSink out;             // empty: standard output
};

// The validator's figures for one template.
struct TemplateFigures {
    std::string name;
    bool boss = false;
    int allowance = 0;  // the template's ball allowance
    int runs = 0;
    int cleared = 0;  // runs cleared within the allowance
    double meanBalls = 0.0;
    int maxBalls = 0;
    std::string note;  // "never cleared", "trivial", ... or empty
};

// Runs the bot on each template on its own, `runs` times with fixed seeds, and prints per
// template the share of runs cleared within its allowance and the balls used. Returns 0, or 2
// for bad options or a game scene that does not load.
int runValidator(const engine::app::Options& base, const ValidateOptions& options);
// The same without the table; `error` is set (and the result empty) when it cannot run.
std::vector<TemplateFigures> validateTemplates(const engine::app::Options& base,
                                               const ValidateOptions& options, std::string& error);
// The level and boss templates the game scene lists, levels first.
std::vector<std::string> sceneTemplates(const engine::app::Options& base, std::string& error);

}  // namespace tools
