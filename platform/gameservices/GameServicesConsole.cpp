/*
 * Connects the game services to the command line and the developer console. Registration declares
 * the --services option, adds the console set-up and follows the run tape's mode. The set-up
 * settles the server address, hands it to GameServices::configure and adds the "services" command.
 * That command prints the state, waits for requests under way or stores an address, and looks
 * GameServices up through the app's world at each call instead of holding on to a reference.
 */
#include "platform/gameservices/GameServicesConsole.h"

#include <nlohmann/json.hpp>

#include "engine/app/App.h"
#include "engine/app/Console.h"
#include "engine/app/RunTape.h"
#include "engine/core/Log.h"
#include "engine/storage/Stores.h"
#include "platform/gameservices/GameServices.h"

namespace platform {

namespace {
constexpr const char* kOption = "services";

// The unposted score is null when none is kept, so a kept score of 0 still shows as 0.
nlohmann::json state(GameServices& gs) {
    auto kept = account::unposted();
    return {{"services",
             {{"url", GameServices::configuration().url},
              {"initialized", gs.isInitialized()},
              {"signedIn", gs.signedIn()},
              {"online", gs.online()},
              {"name", gs.userName()},
              {"pendingReport", gs.hasPendingReport()},
              {"reportsSent", gs.reportsSent()},
              {"unposted", kept ? nlohmann::json(*kept) : nlohmann::json(nullptr)}}}};
}
}  // namespace

void registerGameServicesConsole() {
    engine::app::addModuleOption({kOption, "URL",
                                  "the game-services server, e.g. http://127.0.0.1:8080 (default: the stored "
                                  "setting GameServicesURL; none: the local leaderboard)",
                                  false});
    engine::app::Console::addSetup(
        "gameservices", installGameServicesConsole,
        {{"services",
          "print the game services' state as one JSON line (url, initialized,\n"
          "signedIn, online, name, pendingReport, reportsSent, unposted)"},
         {"services drain", "wait until every request under way has been answered"},
         {"services url URL", "keep URL as the server's address for the next start"}});
    // Lockstep takes the tape's checked() value at each call, so a change of mode can switch it
    // off as well as on.
    engine::app::RunTape::addModeListener(
        [](engine::app::RunTape& tape, engine::app::App&) { GameServices::lockstep() = tape.checked(); });
}

void installGameServicesConsole(engine::app::Console& console, engine::app::App& app) {
    GameServices::Config config = GameServices::configuration();
    const bool given = app.options().has(kOption);
    // Whether the option was given decides, not what it holds: the stored address is read only
    // without it.
    config.url = given ? app.options().get(kOption) : app.stores().plain().getString(account::kServerKey, "");
    config.urlSource = given ? "--services" : account::kServerKey;
    // This has to come before configure, so that a taped run is configured with no address at all,
    // wherever the address came from.
    if (app.tape().active() && !config.url.empty()) {
        engine::log::info("game services: a recorded or replayed run keeps the leaderboard on this device");
        config.url.clear();
    }
    GameServices::configure(config);
    console.addCommand(
        "services",
        [&console, &app](const std::vector<std::string>& args, std::string& error) {
            auto& gs = GameServices::of(app.world());
            if (args.empty()) {
                console.printJson(state(gs));
                return true;
            }
            if (args.size() == 1 && args[0] == "drain") {
                gs.drain();
                return true;
            }
            if (args.size() == 2 && args[0] == "url") {
                // Only the store changes: the configuration made at set-up stays, so "services"
                // goes on printing the former url. The text is kept as typed, without a check
                // here.
                app.stores().plain().setString(account::kServerKey, args[1]);
                return true;
            }
            error = "usage: services | services drain | services url URL (kept for the next start)";
            return false;
        },
        true);
}

}  // namespace platform
