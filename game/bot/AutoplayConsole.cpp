/*
 * Adds the `autoplay` console command, which reads one whole number, passes it to autoplay() with
 * the other options at their defaults, and turns a run that fell short into a console error.
 */
#include "game/bot/AutoplayConsole.h"

#include <charconv>

#include "engine/app/App.h"
#include "engine/app/Console.h"
#include "game/bot/Autoplay.h"

namespace game::bot {

void registerAutoplayConsole() {
    engine::app::Console::addSetup(
        "autoplay",
        [](engine::app::Console& console, engine::app::App& app) {
            console.addCommand("autoplay", [&app](const std::vector<std::string>& args, std::string& error) {
                int levels = 0;
                // Both branches yield a temporary string, which this reference keeps alive to the
                // end of the command.
                const std::string& n = args.empty() ? std::string() : args[0];
                auto [p, ec] = std::from_chars(n.data(), n.data() + n.size(), levels);
                // The number must fill the whole argument: "3x" stops short of the end, an empty
                // or too large one sets `ec`, and 0 fails the last test.
                if (args.size() != 1 || ec != std::errc() || p != n.data() + n.size() || levels < 1) {
                    error = "usage: autoplay LEVELS (1 or more)";
                    return false;
                }
                AutoplayOptions o;
                o.levels = levels;
                const AutoplaySummary s = autoplay(app, o, error);
                if (!error.empty()) return false;
                if (s.levelsCleared < levels) {
                    error = "the bot cleared " + std::to_string(s.levelsCleared) + " of " + n + " levels";
                    return false;
                }
                return true;
            });
        },
        {{"autoplay N", "the bot plays N levels from the main menu and stops on the level-won card"}});
}

}  // namespace game::bot
