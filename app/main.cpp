// Tumbrelix: fire balls from a cannon at stacks of blocks and knock them off the platform.
#include <cstdlib>
#include <iostream>

#include "bench/physics/StressTower.h"
#include "engine/app/App.h"
#include "engine/app/Console.h"
#include "engine/audio/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/storage/KillAtWrite.h"
#include "engine/ui/Automation.h"
#include "game/Module.h"
#include "game/bot/Autoplay.h"
#include "game/presentation/GameLook.h"
#include "game/stage/PlaybackSkip.h"
#include "tools/validator/TemplateRun.h"
#include "tools/validator/Validator.h"

namespace {

// Who the engine runs as: the window's title, the data folder and log file, the assets variable,
// and the sky's colour for the window while the first frame is made.
engine::app::Identity identity() {
    return {"Tumbrelix", "tumbrelix", "TUMBRELIX_ASSETS", 0xbfe0f2, "1.0"};
}

std::filesystem::path assetRoot(const engine::app::Options& options) {
    if (!options.assetsDir.empty()) return options.assetsDir;
    if (const char* env = std::getenv("TUMBRELIX_ASSETS"); env && *env) return env;
    return TUMBRELIX_ASSET_DIR;
}

// What the automation console knows of the interface: where a finger presses a button, where an
// interface object is on the screen, where the main camera shows a scene object, and what views
// show.
void installAutomation(engine::app::App& app) {
    using namespace engine;
    // The world is asked for at each use: a kept run played back has its own.
    app.console().setClicker([&app](const std::string& name, std::string& error) -> std::optional<Vec2> {
        GameObject* o = ui::findAnyObject(app.world(), name);
        if (!o) {
            error = "no object named '" + name + "'";
            return std::nullopt;
        }
        // The SKIP over a playback is no interface button (the played-back run's taps must not
        // find it): a finger presses it at its centre.
        if (o->getComponent<game::PlaybackSkip>())
            if (auto centre = ui::screenCentre(*o)) return centre;
        return ui::fingerPoint(*o, error);
    });
    app.console().setProjector(render::Camera::worldToScreenPointOnMain);
    app.console().setLocator([&app](const std::string& name) -> std::optional<Vec2> {
        GameObject* o = ui::findAnyObject(app.world(), name);
        return o ? ui::screenCentre(*o) : std::nullopt;
    });
    app.console().addDumpResolver(
        "visible", [&app](const std::string& name, std::string& error) -> std::optional<nlohmann::json> {
            GameObject* o = ui::findAnyObject(app.world(), name);
            if (!o) {
                error = "no object named '" + name + "'";
                return std::nullopt;
            }
            auto v = ui::viewVisible(*o);
            if (!v) {
                error = "'" + name + "' is not a view";
                return std::nullopt;
            }
            return nlohmann::json(*v);
        });
}

// The game's own scene; any other runs only when asked for with --scene.
const char* const kGameScene = "game";

int runBench(const engine::app::Options& options) {
    std::string name = options.get("bench");
    if (name != "tower") {
        std::cerr << "tumbrelix: unknown benchmark '" << name << "' (there is: tower)\n";
        return 2;
    }
    long boxes = options.getLong("boxes", 500);
    long frames = options.frames >= 0 ? options.frames : 600;
    try {
        auto r = bench::runStressTower(int(boxes), int(frames));
        std::cout << fmt::format(
            "tower: {} boxes, {} frames at 60 fps\n"
            "  ms per frame: median {:.3f}, 95th percentile {:.3f}\n"
            "  physics step: {:.1f}% of the frame\n"
            "  peak memory: {:.1f} MiB\n",
            boxes, frames, r.medianMs, r.p95Ms, r.physicsShare * 100.0, double(r.peakRssKb) / 1024.0);
    } catch (const std::invalid_argument& e) {
        std::cerr << "tumbrelix: " << e.what() << "\n";
        return 2;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace engine;
    game::registerWithItsModules();
    tools::registerTemplateRunReplays();
    std::vector<app::ExtraOption> extras = {
        {"bench", "NAME", "run a benchmark scene headless and print its figures (tower)"},
        {"boxes", "N", "boxes in the benchmark tower, 1 to 20000 (default 500)", true, 20'000, "bench"},
        {"autoplay", "", "let the bot play from the main menu (headless runs)"},
        {"levels", "N", "levels the bot plays, 1 to 10000 (default 1)", true, 10'000, "autoplay"},
        {"kill-at-write", "N",
         "a test hook: the bot's run is killed just before its Nth write to a store, 1 to 1000000 (as the "
         "console's kill-at-write)",
         true, 1'000'000, "autoplay"},
        {"validate", "", "run the bot on every level template and report how often it clears them"},
        {"runs", "N", "runs per template for --validate, 1 to 10000 (default 10)", true, 10'000, "validate"},
        {"templates", "LIST", "templates for --validate, comma separated (default: all)", false, 0,
         "validate"},
        {"profile", "NAME",
         "how well the bot plays for --autoplay and --validate: sharp, good or casual "
         "(default sharp)"},
        {"jobs", "N", "worker processes for --validate, 1 to 1024 (default: one per core)", true, 1024,
         "validate"},
        {"balls", "N",
         "balls every --validate run gets instead of the allowance, 1 to 1000, to see the "
         "allowance each template needs",
         true, 1000, "validate"},
        {"bonus", "N",
         "a bonus-ball balance of N, 0 to 1000, for every --validate run: the stage adds it to the "
         "allowance, and the table shows what the runs spent of it and carried on",
         true, 1000, "validate", 0},
    };
    app::Options options;
    options.identity = identity();
    std::string error = app::parseOptions(argc, argv, extras, options);
    if (!error.empty()) {
        std::cerr << "tumbrelix: " << error << "\n";
        return 2;
    }
    if (options.help) {
        app::printAtOnce(app::usage(extras, options.identity));
        return 0;
    }
    // The bot and the validator run their own loop: frame counts, pictures and scripts do not apply.
    for (const char* mode : {"autoplay", "validate"}) {
        if (!options.has(mode)) continue;
        const char* clash = options.frames >= 0           ? "--frames"
                            : !options.screenshot.empty() ? "--screenshot"
                            : !options.script.empty()     ? "--script"
                                                          : nullptr;
        if (clash) {
            std::cerr << "tumbrelix: --" << mode << " runs on its own; it does not take " << clash << "\n";
            return 2;
        }
    }
    game::bot::Profile profile;
    if (options.has("profile")) {
        if (!options.has("autoplay") && !options.has("validate")) {
            std::cerr << "tumbrelix: --profile goes with --autoplay or --validate\n";
            return 2;
        }
        auto named = game::bot::profileNamed(options.get("profile"));
        if (!named) {
            std::cerr << "tumbrelix: unknown profile '" << options.get("profile")
                      << "' (there is: " << game::bot::profileNames() << ")\n";
            return 2;
        }
        profile = *named;
    }
    log::setStderrLevel(options.verbose ? LogLevel::Debug : LogLevel::Warning);
    const std::filesystem::path assetDir = assetRoot(options);
    std::error_code ec;
    if (!std::filesystem::is_directory(assetDir, ec)) {
        std::cerr << "tumbrelix: no assets folder at " << assetDir.string()
                  << " (it holds scenes/, templates/ and localization/; see --assets)\n";
        return 2;
    }
    assets::setRoot(assetDir);
    // Pictures and sounds are files: the artist's in the assets folder, else the build's. Nothing is
    // read until it is drawn or heard, so a headless run reads none.
    game::useGameMedia(assetDir, game::generatedAssetsDir());
    game::registerGameLook();

    if (options.has("bench")) return runBench(options);
    if (options.has("validate")) {
        tools::ValidateOptions v;
        v.runs = int(options.getLong("runs", 10));
        v.seed = options.seed.value_or(1);
        v.profile = profile;
        v.jobs = int(options.getLong("jobs", 0));
        v.balls = int(options.getLong("balls", 0));
        if (options.has("bonus")) v.bonus = int(options.getLong("bonus", 0));
        if (options.has("templates")) {
            // An empty list would quietly mean "every template", which nobody asking for some meant.
            const std::string list = options.get("templates");
            for (size_t start = 0;;) {
                size_t comma = list.find(',', start);
                if (comma == std::string::npos) comma = list.size();
                if (comma == start) {
                    std::cerr << "tumbrelix: --templates needs template names separated by commas "
                                 "(such as level01,levels/level02), not an empty name\n";
                    return 2;
                }
                v.templates.push_back(list.substr(start, comma - start));
                if (comma == list.size()) break;
                start = comma + 1;
            }
        }
        return tools::runValidator(options, v);
    }

    if (options.scene.empty() && !std::filesystem::exists(assets::scenePath(kGameScene))) {
        std::cerr << "tumbrelix: the game scene " << assets::scenePath(kGameScene).string()
                  << " is missing; reinstall the game, or pass --scene to start another scene\n";
        return 2;
    }
    app::App application(options);
    application.addWorldSetup([&application](World& w) {
        // Headless there is nobody to hear: no audio system, so no sound is ever read.
        if (!application.platform().headless()) audio::Engine::of(w, audio::Engine::openBackend(true));
    });
    if (int rc = application.start(kGameScene); rc != 0) return rc;
    installAutomation(application);
    if (options.has("autoplay")) {
        game::bot::AutoplayOptions a;
        a.levels = int(options.getLong("levels", 1));
        a.profile = profile;
        if (options.has("kill-at-write")) storage::killAtWrite(int(options.getLong("kill-at-write", 0)));
        return game::bot::runAutoplay(application, a);
    }
    return application.run();
}
