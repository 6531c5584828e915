// Command-line options of the game executable.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace engine::app {

// Who the application is: the engine names nothing of its own, the executable's main says these.
struct Identity {
    std::string title = "Application";   // the window title
    std::string folder = "application";  // the data folder's name, the log file's and the command's
    std::string assetsVariable;          // environment variable naming the assets folder, if any
    uint32_t launchColour = 0x000000;    // 0xRRGGBB, what a new window shows until the first frame
    std::string version = "0";           // kept in recordings: a replay needs the build that made it
};

struct Options {
    Identity identity;  // set by main before parsing
    bool headless = false;
    bool help = false;
    bool verbose = false;  // every log line on the terminal, not only warnings and errors
    int fps = 60;
    long frames = -1;  // stop after this many frames; -1 runs until quit or the script ends
    std::optional<uint64_t> seed;
    std::filesystem::path dataDir;    // empty: the default data folder
    std::filesystem::path assetsDir;  // empty: the game's own default
    std::string scene;                // empty: the game's first scene
    std::string script;               // empty: none; "-": standard input
    int width = 540, height = 960;
    std::string screenshot;                    // written after the last frame of --frames
    std::filesystem::path record;              // the run is recorded in this file
    std::filesystem::path replay;              // plays this recording back instead of live input
    std::map<std::string, std::string> extra;  // options the game adds, by name without "--"

    bool has(const std::string& name) const { return extra.count(name) > 0; }
    std::string get(const std::string& name, const std::string& def = {}) const {
        auto it = extra.find(name);
        return it == extra.end() ? def : it->second;
    }
    // The option as a whole number; `def` when it was not given. A value that is not a whole
    // number is refused by parseOptions for options declared with `number`.
    long getLong(const std::string& name, long def) const;
};

// An option the game adds on top of the engine's own.
struct ExtraOption {
    std::string name;   // without "--"
    std::string value;  // placeholder shown in --help, e.g. "N"; empty for a flag
    std::string help;
    bool number = false;  // the value must be a whole number from `min` to `max`
    long max = 1'000'000;
    std::string needs = {};  // the option (without "--") this one only makes sense with, if any
    long min = 1;
};

// Options a module adds for every program that parses them (after the program's own); one per
// name. Modules call it from their registerModule() and read the value where they start up.
void addModuleOption(const ExtraOption& option);
const std::vector<ExtraOption>& moduleOptions();

// Parses argv. Returns an error message, or an empty string when the options are good.
std::string parseOptions(int argc, const char* const* argv, const std::vector<ExtraOption>& extras,
                         Options& out);
std::string usage(const std::vector<ExtraOption>& extras, const Identity& identity = {});
// Prints a text to standard output in one write: a reader that stops at the first line it wants
// (`--help | grep -q`) takes the pipe away only after the whole text is in it.
void printAtOnce(const std::string& text);

}  // namespace engine::app
