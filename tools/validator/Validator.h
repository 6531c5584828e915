// The level validator: the bot plays each level and boss template of the game scene on its own,
// many times with fixed seeds, and reports how often it clears each within its balls. It is how
// the ball allowances are tuned (`tumbrelix --headless --validate`). The runs are spread over
// worker processes; the figures do not depend on how many.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/bot/Player.h"
#include "game/bot/Profile.h"

namespace engine::app {
struct Options;
}

namespace tools {

struct ValidateOptions {
    int runs = 10;                       // runs per template
    uint64_t seed = 1;                   // first seed; run i uses seed + i
    std::vector<std::string> templates;  // empty: every level and boss template of the game scene
    game::bot::Profile profile;          // how well the bot plays (default: the sharp aim)
    int jobs = 0;                        // worker processes at once; 0: one per core
    // Balls every run gets instead of the template's allowance (0: the allowance): with plenty,
    // the table shows the allowance each template needs, and "cleared" what the allowance allows.
    int balls = 0;
    // The bonus-ball balance every run starts with, or -1 for none. With a balance the template is
    // played as a sub-level where the stage adds it to the allowance, and the table shows how much
    // of it the runs spent and how many balls they carried into the next sub-level.
    int bonus = -1;
    double timeoutSeconds = 180.0;  // a run taking longer is stopped and reported as hung
    game::bot::LineSink out;        // the table; empty: standard output
    game::bot::LineSink progress;   // a line per template as it finishes, and the timing; empty: stderr
    // Called in the worker before each run; tests use it to make a worker fail.
    std::function<void(const std::string& name, uint64_t seed)> beforeRun;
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
    // The smallest allowance that would have let the profile clear its target share of these
    // runs; 0 when the profile sets no target or no allowance up to the balls given would.
    int needed = 0;
    // With a bonus balance: the balance spent per run that ended, and the balls carried into the
    // next sub-level per cleared run.
    double meanBonusSpent = 0.0;
    int maxBonusSpent = 0;
    double meanCarried = 0.0;
    int maxCarried = 0;
    int medianBalls = 0;                // of the cleared runs, the lower middle one
    int starRuns[4] = {0, 0, 0, 0};     // runs that earned 1, 2 or 3 stars (index 0: not cleared)
    std::vector<int> ballsByRun;        // per seed: balls used to clear, -1 if not cleared
    std::vector<std::string> failures;  // "seed 12: the worker crashed (...)", in seed order
    std::string note;                   // "never cleared", "trivial", ... or empty
};

// How the runs went over the workers, for the speed-up.
struct ValidateTiming {
    int workers = 0;
    size_t runs = 0;
    double wallSeconds = 0.0;
    double workerSeconds = 0.0;  // the runs' wall times added up (they stretch when cores are shared)
    double cpuSeconds = 0.0;     // the runs' processor times added up: about what one worker would take
};

// Runs the bot on each template on its own, `runs` times with fixed seeds, and prints per
// template the share of runs cleared within its allowance and the balls used. Returns 0, or 2
// for bad options or a game scene that does not load.
int runValidator(const engine::app::Options& base, const ValidateOptions& options);
// The same without the table; `error` is set (and the result empty) when it cannot run.
std::vector<TemplateFigures> validateTemplates(const engine::app::Options& base,
                                               const ValidateOptions& options, std::string& error,
                                               ValidateTiming* timing = nullptr);
// The level and boss templates the game scene lists, levels first.
std::vector<std::string> sceneTemplates(const engine::app::Options& base, std::string& error);

}  // namespace tools
