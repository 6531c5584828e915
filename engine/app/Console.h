// The automation console: a script of commands that drives the game as a person would. The
// commands and their help lines are one table (Console.cpp); modules add theirs with addSetup.
// --help prints them all (helpText). Blank lines and lines starting with '#' are skipped. An unknown
// command or a bad argument stops the script with a message naming the line.
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"

namespace engine {
class World;
}

namespace engine::app {

class App;

class Console {
  public:
    using Json = nlohmann::json;
    // Resolves the part after "prefix:"; returns nothing with `error` set when it cannot.
    using DumpResolver = std::function<std::optional<Json>(const std::string& rest, std::string& error)>;
    // Runs a command with its arguments; returns false with `error` set for a bad argument.
    using Command = std::function<bool(const std::vector<std::string>& args, std::string& error)>;
    // Where a finger taps to press the button on an object; nothing with `error` set when no
    // finger could (the object has no button, or something covers it).
    using Clicker = std::function<std::optional<Vec2>(const std::string& object, std::string& error)>;
    // The screen point of an interface object; nothing for an object of the 3D scene.
    using Locator = std::function<std::optional<Vec2>(const std::string& object)>;
    // Where the world's main camera shows a world point: x and y in pixels with the origin bottom
    // left, z the depth in front of the camera (not above 0 behind it); nothing when the world has
    // no main camera. The program gives it (render::Camera::worldToScreenPointOnMain); without one
    // locate finds only interface objects.
    using Projector = std::function<std::optional<Vec3>(World& world, Vec3 point)>;

    // What a module adds to every console made from then on (its commands, and what they need of
    // the application), run when the console is made; one per name, so registering again replaces
    // it. Modules call it from their registerModule(), with the help lines of the commands it adds.
    using Setup = std::function<void(Console& console, App& app)>;
    // One command's help: the command as typed, and what it does (lines after the first follow
    // "\n").
    struct HelpLine {
        std::string usage;
        std::string help;
    };
    static void addSetup(const std::string& name, Setup setup, std::vector<HelpLine> help = {});
    // Every command's help line: the console's own, then each module's in the order they registered.
    static std::vector<HelpLine> help();
    // The same as text, one command a line with its help from column 24, continuations under it.
    static std::string helpText();

    explicit Console(App& app);

    // Runs every line. Returns 0, or 2 after printing "<name>:<line>: <message>" to stderr.
    int run(std::istream& in, const std::string& name);
    // Runs one line; false with `error` set on failure.
    bool execute(const std::string& line, std::string& error);

    void addDumpResolver(std::string prefix, DumpResolver r) { resolvers_[std::move(prefix)] = std::move(r); }
    // A command that changes the game's state when it has arguments (clock +60, ads finish) says so,
    // and a recording keeps those lines to run them again at the same frame.
    void addCommand(std::string name, Command c, bool changesStateWithArguments = false) {
        if (changesStateWithArguments) stateCommands_.push_back(name);
        commands_[std::move(name)] = std::move(c);
    }
    void setClicker(Clicker c) { clicker_ = std::move(c); }
    void setLocator(Locator l) { locator_ = std::move(l); }
    void setProjector(Projector p) { projector_ = std::move(p); }

    // The value a dump path names (also used by tests).
    std::optional<Json> dumpValue(const std::string& path, std::string& error);
    // The object's pixel on the screen (what `locate` prints): the locator's for an interface
    // object, else where the main camera shows its position.
    std::optional<Vec2> locate(const std::string& object, std::string& error);
    Json prefs() const;

    // Where dump and prefs lines go (standard output unless a test catches them).
    void setOutput(std::function<void(const std::string&)> out) { out_ = std::move(out); }
    // Prints one line there, as a command that reports something does.
    void print(const std::string& line) const { out_(line); }
    // Prints a value as one JSON line; bytes that are not UTF-8 (a damaged store, a stray byte in a
    // script) come out as U+FFFD, so the line is always valid JSON.
    void printJson(const Json& line) const;

  private:
    using Args = std::vector<std::string>;
    struct Builtin;
    static const std::vector<Builtin>& builtins();

    // The console's own commands, one each; the table in Console.cpp names them.
    bool waitCommand(const Args& args, std::string& error);
    bool framesCommand(const Args& args, std::string& error);
    bool tapCommand(const Args& args, std::string& error);
    bool clickCommand(const Args& args, std::string& error);
    bool typeCommand(const Args& args, std::string& error);
    bool keyCommand(const Args& args, std::string& error);
    bool locateCommand(const Args& args, std::string& error);
    bool focusCommand(const Args& args, std::string& error);
    bool dumpCommand(const Args& args, std::string& error);
    bool prefsCommand(const Args& args, std::string& error);
    bool setCommand(const Args& args, std::string& error);
    bool killAtWriteCommand(const Args& args, std::string& error);
    bool screenshotCommand(const Args& args, std::string& error);
    bool quitCommand(const Args& args, std::string& error);
    bool recordCommand(const Args& args, std::string& error);
    bool stopCommand(const Args& args, std::string& error);

    // Presses and releases the pointer at the point, a frame each.
    void tap(Vec2 at);

    App& app_;
    std::map<std::string, DumpResolver> resolvers_;
    std::map<std::string, Command> commands_;
    std::vector<std::string> stateCommands_;
    Clicker clicker_;
    Locator locator_;
    Projector projector_;
    std::function<void(const std::string&)> out_;
};

}  // namespace engine::app
