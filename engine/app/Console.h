// The automation console: a script of commands that drives the game as a person would.
//
//   wait SECONDS        run frames for that much frame time
//   frames N            run N frames
//   tap X Y             press and release the pointer at pixel (X, Y), origin bottom left
//   click OBJECT        tap at the centre of the object's interface button (a name or a path), as a
//                       finger would; refused, naming what is on top, when something covers it
//   type TEXT           type text on the keyboard (quoted when it has spaces), in one frame
//   key NAME            press and release a key, as SDL names it (Return, Backspace, Escape)
//   locate OBJECT       print one JSON line with where the object is on the screen, in pixels with
//                       the origin bottom left as tap takes them: {"locate:OBJECT":[x,y]}; an
//                       interface object's centre, else where the main camera shows it
//   focus out|in        the window loses or regains the focus (the player leaves the app, comes back)
//   dump PATH...        print one JSON line with the values asked for:
//                         Object:Component.field   a reflected field (Object is a name or a path)
//                         Object:Component         every field of the component
//                         tag:Name                 how many active objects carry the tag
//                         active:Object            whether the object is active in the scene
//                         pos:Object               its world position [x,y,z]
//                         pref:Key / secure:Key    a value in the plain or the protected store
//                       (modules add their own prefixes, such as visible:View)
//   prefs               print both stores, decrypted, as one JSON line
//   set pref:KEY N      store a value (also secure:KEY N, secure:KEY true|false), to prepare a state
//   kill-at-write N     the process is killed just before the Nth write to a store from now on, to see
//                       what a kill leaves on disk
//   screenshot FILE     save a PNG of the window
//   quit                end the run
// Modules add commands of their own (addSetup). Blank lines and lines starting with '#' are skipped. An
// unknown command or a bad argument stops the script with a message naming the line.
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
    // no main camera. The module that draws the scene supplies it.
    using Projector = std::function<std::optional<Vec3>(World& world, Vec3 point)>;

    // What a module adds to every console made from then on (its commands, and what they need of
    // the application), run when the console is made; one per name, so registering again replaces
    // it. Modules call it from their registerModule().
    using Setup = std::function<void(Console& console, App& app)>;
    static void addSetup(const std::string& name, Setup setup);

    explicit Console(App& app);

    // Runs every line. Returns 0, or 2 after printing "<name>:<line>: <message>" to stderr.
    int run(std::istream& in, const std::string& name);
    // Runs one line; false with `error` set on failure.
    bool execute(const std::string& line, std::string& error);

    void addDumpResolver(std::string prefix, DumpResolver r) { resolvers_[std::move(prefix)] = std::move(r); }
    void addCommand(std::string name, Command c) { commands_[std::move(name)] = std::move(c); }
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
    // Presses and releases the pointer at the point, a frame each.
    void tap(Vec2 at);

    App& app_;
    std::map<std::string, DumpResolver> resolvers_;
    std::map<std::string, Command> commands_;
    Clicker clicker_;
    Locator locator_;
    Projector projector_;
    std::function<void(const std::string&)> out_;
};

}  // namespace engine::app
