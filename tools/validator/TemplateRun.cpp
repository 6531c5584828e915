#include "tools/validator/TemplateRun.h"

#include <cctype>
#include <cstdio>

#include <fmt/format.h>

#include "engine/app/App.h"
#include "engine/app/RunTape.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/storage/Stores.h"
#include "game/bot/Player.h"
#include "game/bot/StageLookup.h"
#include "game/cannon/CannonController.h"
#include "game/shared/NoOfBalls.h"
#include "game/stage/ButtonCanvas.h"
#include "game/stage/Stars.h"
#include "tools/validator/ScratchApp.h"

namespace tools {

using game::ButtonCanvas;
using game::CannonController;
using game::NoOfBalls;
using game::bot::cannonOf;
using game::bot::stageOf;
using game::bot::SubLevelOutcome;

namespace {

constexpr const char* kSetupChannel = "validator run";

struct RunSetup {
    std::string name;
    bool boss = false;
    int balls = 0;
    int bonus = -1;
};

std::string encodeSetup(const RunSetup& s) {
    return fmt::format("{}\n{} {} {}", s.name, int(s.boss), s.balls, s.bonus);
}

bool decodeSetup(const std::string& text, RunSetup& s) {
    size_t eol = text.find('\n');
    if (eol == std::string::npos) return false;
    s.name = text.substr(0, eol);
    int boss = 0;
    char tail = 0;
    if (std::sscanf(text.c_str() + eol + 1, "%d %d %d%c", &boss, &s.balls, &s.bonus, &tail) != 3)
        return false;
    s.boss = boss != 0;
    return true;
}

// Puts the template on the stage and starts the sub-level, with the balls the run is to have. The
// run's recording keeps it, so that a replay does the same at the same frame.
bool setUpRun(engine::app::App& app, const RunSetup& s, RunResult& r, game::stars::Thresholds& thresholds,
              bool& rated) {
    app.tape().put(kSetupChannel, encodeSetup(s));
    ButtonCanvas* bc = stageOf(app.world());
    if (!bc) {
        r.error = "no object tagged \"ButtonCanvas\" with a ButtonCanvas";
        return false;
    }
    engine::Template t;
    try {
        t = engine::assets::loadTemplate(s.name);
    } catch (const engine::LoadError& e) {
        r.error = e.what();
        return false;
    }
    const bool withBonus = s.bonus >= 0;
    // The stage on this one template: a boss as the fifth sub-level, a level as the first; with a
    // bonus balance as the second, since the first sub-level of level 1 is played without it.
    if (s.boss) {
        bc->bossPrefabs = {t};
        bc->currentsubLevel = 5;
    } else if (withBonus) {
        bc->levelPrefabs = {t, t};
        bc->currentsubLevel = 2;
    } else {
        bc->levelPrefabs = {t};
        bc->currentsubLevel = 1;
    }
    auto& secure = app.stores().secure();
    // No welcome bonus: its hundred balls would make every template look easy.
    secure.setBool("FirstTimeBonus", false);
    if (withBonus) secure.setInt("IAPBalls", s.bonus);
    bc->Play();
    CannonController* cannon = cannonOf(app.world());
    if (!cannon || !bc->currentPrefab) {
        r.error = "the stage did not build the template";
        return false;
    }
    auto* n = bc->currentPrefab->getComponent<NoOfBalls>();
    r.allowance = n ? n->noOfBalls : int(cannon->NumShoots);
    // Read now: the cleared template is gone once the next sub-level is built.
    rated = n != nullptr;
    thresholds = rated ? game::stars::thresholdsOf(*n) : game::stars::Thresholds{};
    // Exactly the template's allowance (or the balls asked for), whatever bonus balls the stage
    // would add; with a bonus balance, what the stage grants.
    if (!withBonus) {
        cannon->NumShoots = s.balls > 0 ? s.balls : r.allowance;
        cannon->NumExtraShoots = 0;
    }
    return true;
}

std::string fileNameOf(const std::string& name, uint64_t seed) {
    std::string file;
    for (char c : name) file += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
    return fmt::format("{}-seed{}.rec", file, seed);
}

}  // namespace

namespace {
// The run so far, for --replay: how it failed or stalled can be watched again.
void keepFailedRun(const engine::app::Options& base, engine::app::App& app, const std::string& name,
                   uint64_t seed) {
    const std::filesystem::path dir = failedRunsFolder(base);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    auto& tape = app.tape();
    std::string error;
    engine::app::Recording rec = tape.recorded();
    rec.frames = tape.frame();
    rec.digest = tape.digest().value();
    if (!engine::app::writeRecording(dir / fileNameOf(name, seed), rec, error))
        engine::log::warn("validate: {}", error);
}
}  // namespace

std::filesystem::path failedRunsFolder(const engine::app::Options& base) {
    const std::filesystem::path data =
        base.dataDir.empty() ? engine::storage::Stores::defaultDataDir(base.identity.folder) : base.dataDir;
    return data / "validator-runs";
}

void registerTemplateRunReplays() {
    engine::app::RunTape::addChannelHandler(
        kSetupChannel, [](engine::app::App& app, const std::string& text) {
            RunSetup s;
            RunResult r;
            game::stars::Thresholds thresholds;
            bool rated = false;
            if (!decodeSetup(text, s) || !setUpRun(app, s, r, thresholds, rated))
                app.tape().part("the validator's run cannot be set up again: " +
                                (r.error.empty() ? text : r.error));
        });
}

RunResult runTemplate(const engine::app::Options& base, const std::string& name, bool boss, uint64_t seed,
                      const game::bot::Profile& profile, int balls, int bonus) {
    RunResult r;
    ScratchApp scratch(base, seed);
    // Every run has a worker process of its own, which ends as soon as the run has been reported.
    scratch.leaveToProcessExit();
    if (!scratch.started()) {
        r.error = "the game scene does not load";
        return r;
    }
    auto& app = scratch.app();
    std::string why;
    if (!app.tape().startRecording({}, app.seed(), why)) engine::log::warn("validate: {}", why);
    app.step();  // the scene's start-up
    const bool withBonus = bonus >= 0;
    game::stars::Thresholds thresholds;
    bool rated = false;
    if (!setUpRun(app, {name, boss, balls, bonus}, r, thresholds, rated)) return r;
    auto& secure = app.stores().secure();
    CannonController* cannon = cannonOf(app.world());
    app.step();

    game::bot::Player run(
        app, seed, [](const std::string&) {}, profile);
    SubLevelOutcome o = run.playSubLevel();
    r.cleared = o.kind == SubLevelOutcome::Cleared;
    r.balls = o.balls;
    if (r.cleared && rated) r.stars = game::stars::forBalls(r.balls, thresholds);
    if (o.kind == SubLevelOutcome::Stalled) r.error = o.why;
    if (!r.cleared) keepFailedRun(base, app, name, seed);
    if (withBonus && o.kind != SubLevelOutcome::Stalled) {
        r.bonusSpent = bonus - secure.getInt("IAPBalls", 0);
        // The next sub-level takes the carried balls as extra balls once it is built.
        cannon = cannonOf(app.world());
        if (r.cleared)
            r.carried = ButtonCanvas::initialized && cannon ? int(cannon->NumExtraShoots)
                                                            : int(ButtonCanvas::extraBallsToAdd);
    }
    return r;
}

std::string encodeRun(const RunResult& r) {
    return fmt::format("run {} {} {} {} {} {}\n{}", int(r.cleared), r.balls, r.allowance, r.bonusSpent,
                       r.carried, r.stars, r.error);
}

bool decodeRun(const std::string& text, RunResult& r) {
    size_t eol = text.find('\n');
    if (eol == std::string::npos) return false;
    int cleared = 0, used = 0, allowance = 0, spent = 0, carried = 0, stars = 0;
    char tail = 0;
    std::string head = text.substr(0, eol);
    if (std::sscanf(head.c_str(), "run %d %d %d %d %d %d%c", &cleared, &used, &allowance, &spent, &carried,
                    &stars, &tail) != 6)
        return false;
    r.stars = stars;
    r.bonusSpent = spent;
    r.carried = carried;
    r.cleared = cleared != 0;
    r.balls = used;
    r.allowance = allowance;
    r.error = text.substr(eol + 1);
    return true;
}

}  // namespace tools
