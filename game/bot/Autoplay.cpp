/*
 * Runs the bot through a number of levels and adds up what happened. Once the options pass their
 * checks, one Player serves the whole run. The loop plays a sub-level and lets the outcome pick
 * the next move: wait for the next sub-level, go on to the next level, retry, or stop. `ok` and
 * `why` carry a failed move to the end, where the totals are printed. runAutoplay turns the same
 * run into an exit code.
 */
#include "game/bot/Autoplay.h"

#include <random>

#include <fmt/format.h>

#include "engine/app/App.h"
#include "engine/core/Log.h"
#include "engine/storage/Stores.h"
#include "game/bot/StageLookup.h"
#include "game/shared/StageState.h"
#include "game/shared/StoredKeys.h"

namespace game::bot {

namespace {

// A seed given in the app's options wins. Otherwise two draws from the random device are joined,
// the first shifted into the high half; autoplay logs the result, so a run's seed can be read
// afterwards.
uint64_t botSeed(const engine::app::Options& o) {
    if (o.seed) return *o.seed;
    return (uint64_t(std::random_device{}()) << 32) ^ std::random_device{}();
}

}  // namespace

AutoplaySummary autoplay(engine::app::App& app, const AutoplayOptions& options, std::string& error) {
    AutoplaySummary s;
    if (options.levels < 1) {
        error = fmt::format("--levels needs a whole number of levels, 1 or more, not {}", options.levels);
        return s;
    }
    if (options.maxRetries < 0) {
        error = "the retries allowed cannot be negative";
        return s;
    }
    const uint64_t seed = botSeed(app.options());
    engine::log::info("autoplay: {} level(s), seed {}, profile {}", options.levels, seed,
                      options.profile.name);
    Player run(app, seed, options.out, options.profile);
    std::string why;
    int retries = 0;
    bool ok = run.startFromMenu(why);
    while (ok && s.levelsCleared < options.levels) {
        // Taken before playing: once the sub-level is cleared the stage may already hold the next
        // template, and waitForNextSubLevel needs the old one to tell them apart.
        const auto stage = stageView(app.world());
        const engine::ObjectRef prefab = stage ? stage->currentPrefab : engine::ObjectRef();
        SubLevelOutcome r = run.playSubLevel();
        run.print(describe(r));
        s.ballsUsed += r.balls;
        if (r.kind == SubLevelOutcome::Cleared) {
            ++s.subLevelsCleared;
            if (!r.levelWon) {
                ok = run.waitForNextSubLevel(prefab);
                if (!ok) why = "the next sub-level never started";
                continue;
            }
            ++s.levelsCleared;
            // The win stored the progress; after the last level the bot stays on the won view.
            if (s.levelsCleared < options.levels) ok = run.nextLevel(why);
        } else if (r.kind == SubLevelOutcome::Lost) {
            ++s.subLevelsLost;
            // Retries are counted over the whole run, not per sub-level: with 3 allowed, the
            // fourth loss ends it. The break leaves `ok` true, so such a run is not marked as
            // stuck.
            if (retries >= options.maxRetries) break;
            ++retries;
            ok = run.retry(why);
        } else {
            why = r.why;
            ok = false;
        }
    }
    if (!ok) {
        s.stuck = true;
        if (!why.empty()) run.print("autoplay: stopped: " + why);
    }
    s.score = StageState::score;
    s.storedLevelSet = app.stores().secure().getInt(keys::LevelSet, 0);
    run.print(
        fmt::format("autoplay: levels cleared {} of {}, sub-levels cleared {}, lost {}, balls used {}, score "
                    "{}, stored LevelSet {}",
                    s.levelsCleared, options.levels, s.subLevelsCleared, s.subLevelsLost, s.ballsUsed,
                    s.score, s.storedLevelSet));
    return s;
}

int runAutoplay(engine::app::App& app, const AutoplayOptions& options) {
    std::string error;
    AutoplaySummary s = autoplay(app, options, error);
    // Only bad options set `error`; a run that got stuck leaves it empty and ends in 1 through the
    // count below.
    if (!error.empty()) {
        engine::log::error("autoplay: {}", error);
        return 2;
    }
    return s.levelsCleared == options.levels ? 0 : 1;
}

}  // namespace game::bot
