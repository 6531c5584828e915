#include "tools/validator/Validator.h"

#include <unistd.h>

#include <algorithm>
#include <iostream>

#include <fmt/format.h>

#include "engine/app/App.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/storage/Stores.h"
#include "game/bot/StageLookup.h"
#include "game/cannon/CannonController.h"
#include "game/stage/ButtonCanvas.h"
#include "game/stage/NoOfBalls.h"
#include "tools/validator/ScratchApp.h"

namespace tools {

using game::ButtonCanvas;
using game::CannonController;
using game::NoOfBalls;
using game::bot::cannonOf;
using game::bot::LineSink;
using game::bot::stageOf;
using game::bot::SubLevelOutcome;

namespace {

struct Entry {
    std::string name;
    bool boss = false;
};

struct RunResult {
    bool cleared = false;
    int balls = 0;
    int allowance = 0;
    std::string error;
};

RunResult runOnce(const engine::app::Options& base, const Entry& entry, uint64_t seed) {
    RunResult r;
    ScratchApp scratch(base, seed);
    if (!scratch.started()) {
        r.error = "the game scene does not load";
        return r;
    }
    auto& app = scratch.app();
    app.step();  // the scene's start-up
    ButtonCanvas* bc = stageOf(app.world());
    if (!bc) {
        r.error = "no object tagged \"ButtonCanvas\" with a ButtonCanvas";
        return r;
    }
    engine::Template t;
    try {
        t = engine::assets::loadTemplate(entry.name);
    } catch (const engine::LoadError& e) {
        r.error = e.what();
        return r;
    }
    // The stage on this one template: a boss as the fifth sub-level, a level as the first.
    if (entry.boss) {
        bc->bossPrefabs = {t};
        bc->currentsubLevel = 5;
    } else {
        bc->levelPrefabs = {t};
        bc->currentsubLevel = 1;
    }
    // No welcome bonus: its hundred balls would make every template look easy.
    app.stores().secure().setBool("FirstTimeBonus", false);
    bc->Play();
    CannonController* cannon = cannonOf(app.world());
    if (!cannon || !bc->currentPrefab) {
        r.error = "the stage did not build the template";
        return r;
    }
    // Exactly the template's allowance, whatever bonus balls the stage would add.
    auto* n = bc->currentPrefab->getComponent<NoOfBalls>();
    r.allowance = n ? n->noOfBalls : int(cannon->NumShoots);
    cannon->NumShoots = r.allowance;
    cannon->NumExtraShoots = 0;
    app.step();

    game::bot::Player run(app, seed, [](const std::string&) {});
    SubLevelOutcome o = run.playSubLevel();
    r.cleared = o.kind == SubLevelOutcome::Cleared;
    r.balls = o.balls;
    if (o.kind == SubLevelOutcome::Stalled) r.error = o.why;
    return r;
}

std::string shortName(const std::string& name) {
    size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace

std::vector<std::string> sceneTemplates(const engine::app::Options& base, std::string& error) {
    std::vector<std::string> names;
    ScratchApp scratch(base, 1);
    if (!scratch.started()) {
        error = fmt::format("the scene '{}' does not load (the log says why)",
                            base.scene.empty() ? "game" : base.scene);
        return names;
    }
    ButtonCanvas* bc = stageOf(scratch.app().world());
    if (!bc) {
        error = "the game scene has no object tagged \"ButtonCanvas\" with a ButtonCanvas";
        return names;
    }
    for (auto* list : {&bc->levelPrefabs, &bc->bossPrefabs})
        for (const auto& t : *list)
            if (t) names.push_back(t.name);
    return names;
}

std::vector<TemplateFigures> validateTemplates(const engine::app::Options& base,
                                               const ValidateOptions& options, std::string& error) {
    std::vector<TemplateFigures> out;
    if (options.runs < 1) {
        error = fmt::format("--runs needs a whole number of runs, 1 or more, not {}", options.runs);
        return out;
    }
    // Which of the scene's templates are bosses.
    std::vector<Entry> known;
    {
        ScratchApp scratch(base, options.seed);
        if (!scratch.started()) {
            error = fmt::format("the scene '{}' does not load (the log says why)",
                                base.scene.empty() ? "game" : base.scene);
            return out;
        }
        ButtonCanvas* bc = stageOf(scratch.app().world());
        if (!bc) {
            error = "the game scene has no object tagged \"ButtonCanvas\" with a ButtonCanvas";
            return out;
        }
        for (const auto& t : bc->levelPrefabs)
            if (t) known.push_back({t.name, false});
        for (const auto& t : bc->bossPrefabs)
            if (t) known.push_back({t.name, true});
    }
    std::vector<Entry> chosen;
    if (options.templates.empty()) {
        chosen = known;
    } else {
        for (const std::string& want : options.templates) {
            auto exact =
                std::find_if(known.begin(), known.end(), [&](const Entry& e) { return e.name == want; });
            if (exact != known.end()) {
                chosen.push_back(*exact);
                continue;
            }
            std::vector<Entry> bySuffix;
            for (const Entry& e : known)
                if (shortName(e.name) == want) bySuffix.push_back(e);
            if (bySuffix.size() == 1) {
                chosen.push_back(bySuffix.front());
                continue;
            }
            if (bySuffix.size() > 1) {
                error = fmt::format("the template name '{}' fits more than one template; give its folder too",
                                    want);
                return {};
            }
            try {
                engine::assets::loadTemplate(want);
            } catch (const engine::LoadError& e) {
                std::string list;
                for (const Entry& k : known) list += (list.empty() ? "" : ", ") + k.name;
                error = fmt::format("unknown template '{}' ({}); the game scene lists: {}", want, e.what(),
                                    list.empty() ? "none" : list);
                return {};
            }
            chosen.push_back({want, want.rfind("bosses/", 0) == 0});
        }
    }
    if (chosen.empty()) {
        error = "the game scene lists no templates to validate";
        return out;
    }

    for (const Entry& e : chosen) {
        TemplateFigures f;
        f.name = e.name;
        f.boss = e.boss;
        long ballsToClear = 0;
        std::string failure;
        int stalled = 0;
        for (int i = 0; i < options.runs; ++i) {
            RunResult r = runOnce(base, e, options.seed + uint64_t(i));
            if (!r.error.empty() && failure.empty())
                failure = fmt::format("seed {}: {}", options.seed + uint64_t(i), r.error);
            if (!r.error.empty()) ++stalled;
            ++f.runs;
            f.allowance = std::max(f.allowance, r.allowance);
            if (r.cleared) {
                ++f.cleared;
                ballsToClear += r.balls;
                f.maxBalls = std::max(f.maxBalls, r.balls);
            }
        }
        if (f.cleared > 0) f.meanBalls = double(ballsToClear) / f.cleared;
        if (!failure.empty() && f.cleared == 0)
            f.note = "did not run: " + failure;
        else if (f.cleared == 0)
            f.note = "never cleared";
        else if (f.cleared == f.runs && f.maxBalls == 0)
            f.note = "clears itself without a shot";
        else if (f.cleared == f.runs && f.maxBalls <= 1 && f.allowance > 1)
            f.note = "trivial: one ball clears it every time";
        else if (!e.boss && f.cleared * 2 < f.runs)
            f.note = "hard: cleared in under half the runs";
        else if (f.cleared == f.runs && f.maxBalls * 2 <= f.allowance)
            f.note = "generous: never needed more than half the balls";
        else if (stalled > 0)
            f.note = fmt::format("stalled in {} of {} runs (first, {})", stalled, f.runs, failure);
        out.push_back(f);
    }
    return out;
}

int runValidator(const engine::app::Options& base, const ValidateOptions& options) {
    engine::LogLevel was = engine::log::stderrLevel();
    engine::log::setStderrLevel(std::max(was, engine::LogLevel::Warning));
    std::string error;
    auto figures = validateTemplates(base, options, error);
    engine::log::setStderrLevel(was);
    if (!error.empty()) {
        engine::log::error("validate: {}", error);
        return 2;
    }
    LineSink print = options.out ? options.out : [](const std::string& s) { std::cout << s << std::endl; };
    size_t width = 8;
    for (const auto& f : figures) width = std::max(width, f.name.size());
    print(fmt::format("validate: {} runs per template, seeds {} to {}", options.runs, options.seed,
                      options.seed + uint64_t(options.runs) - 1));
    print(fmt::format("{:<{}}  {:<5}  {:>4}  {:>7}  {:>14}  {:>9}  {}", "template", width, "kind", "runs",
                      "cleared", "balls to clear", "allowance", "note"));
    for (const auto& f : figures) {
        std::string balls = f.cleared ? fmt::format("{:.1f} / {}", f.meanBalls, f.maxBalls) : "-";
        std::string line = fmt::format("{:<{}}  {:<5}  {:>4}  {:>6.0f}%  {:>14}  {:>9}  {}", f.name, width,
                                       f.boss ? "boss" : "level", f.runs, 100.0 * f.cleared / f.runs, balls,
                                       f.allowance, f.note);
        line.erase(line.find_last_not_of(' ') + 1);
        print(line);
    }
    return 0;
}

}  // namespace tools
