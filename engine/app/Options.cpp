/*
 * Turns the command line into an Options and builds the --help text. Modules put their options in
 * one shared list through addModuleOption; parseOptions and usage each copy that list behind the
 * program's own options when called, so modules must register before either runs. parseOptions
 * walks argv once, stops at the first error and returns its message, then checks the rules that
 * tie options together. Values of added options land as text in Options::extra, where getLong
 * reads them back as numbers.
 */
#include "engine/app/Options.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <iostream>

#include <fmt/format.h>

#include "engine/app/Console.h"
#include "engine/app/QuoteInput.h"

namespace engine::app {

namespace {

// Succeeds only when the whole string is one number that fits T: "12" passes, while "", "12a", "
// 12" and "+12" fail, and so does "-1" for an unsigned T. A failure can still have written `out`:
// "12a" leaves 12 in it.
template <class T>
bool parseNumber(const std::string& s, T& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// The list is built on first use, so a registration that runs before main finds it ready.
std::vector<ExtraOption>& moduleOptionList() {
    static std::vector<ExtraOption> all;
    return all;
}

// The program's options and then the modules'.
std::vector<ExtraOption> withModuleOptions(const std::vector<ExtraOption>& extras) {
    std::vector<ExtraOption> all = extras;
    all.insert(all.end(), moduleOptionList().begin(), moduleOptionList().end());
    return all;
}

}  // namespace

void addModuleOption(const ExtraOption& option) {
    // Replacing in place keeps the option's position in --help and makes a repeated
    // registerModule() harmless to the list.
    for (auto& o : moduleOptionList())
        if (o.name == option.name) {
            o = option;
            return;
        }
    moduleOptionList().push_back(option);
}

// Refers to the live list, so a later addModuleOption shows through it and may move its elements.
const std::vector<ExtraOption>& moduleOptions() {
    return moduleOptionList();
}

long Options::getLong(const std::string& name, long def) const {
    auto it = extra.find(name);
    long v = def;
    // A flag is stored as "1", so it reads as 1 here.
    if (it != extra.end()) parseNumber(it->second, v);
    return v;
}

std::string usage(const std::vector<ExtraOption>& programExtras, const Identity& identity) {
    const std::vector<ExtraOption> extras = withModuleOptions(programExtras);
    // This text ends the --assets entry and carries its closing bracket, since the bracket opened
    // on the line before it in the template.
    const std::string assetsDefault =
        identity.assetsVariable.empty()
            ? std::string("the source tree's assets/)")
            : fmt::format("${} when set, else the source tree's assets/)", identity.assetsVariable);
    // {0} is the identity's folder, used as the command's name and in the default data paths; {1}
    // is the assets text built above.
    std::string u = fmt::format(
        "Usage: {0} [options]\n"
        "\n"
        "  --headless          run without a window, renderer or audio device\n"
        "  --fps N             frames per second; headless runs step exactly 1/N s (default 60)\n"
        "  --frames N          stop after N frames\n"
        "  --seed N            seed the random source (default: from the clock)\n"
        "  --data-dir DIR      keep the stores, the log and screenshots in DIR\n"
        "                      (default $XDG_DATA_HOME/{0} or ~/.local/share/{0})\n"
        "  --assets DIR        read scenes, templates and translations from DIR (default:\n"
        "                      {1}\n"
        "  --scene FILE        start with this scene (a name under assets/scenes or a path)\n"
        "  --script FILE       run automation commands from FILE (- for standard input)\n"
        "  --window WxH        window size in pixels (default 540x960)\n"
        "  --screenshot FILE   after the last of --frames, save a PNG of the window\n"
        "  --record FILE       record the run in FILE (seed, stores, every input), to replay it\n"
        "  --replay FILE       play a recorded run back, headless or in a window, and print the\n"
        "                      digest of its state at the end beside the recorded one\n"
        "  --verbose           print every log line to the terminal (default: warnings and errors;\n"
        "                      the log file in the data folder keeps every line)\n",
        identity.folder, assetsDefault);
    for (auto& e : extras) {
        std::string left =
            e.value.empty() ? fmt::format("--{}", e.name) : fmt::format("--{} {}", e.name, e.value);
        // Two spaces, 19 padded characters and one more space start the help at column 22, level
        // with the fixed lines above. A longer left side is not cut; it pushes its help to the
        // right.
        u += fmt::format("  {:<19} {}\n", left, e.help);
    }
    u += "  --help              show this help\n";
    u += "\nAutomation commands (--script), one a line:\n\n" + Console::helpText();
    return u;
}

void printAtOnce(const std::string& text) {
    // The write below bypasses std::cout's buffer, so text already waiting there has to go out
    // first to keep its place.
    std::cout.flush();
    for (size_t done = 0; done < text.size();) {
        // One write may take only part of the text, so the loop carries on from what was accepted.
        // An interrupted call is tried again; another error ends the output silently.
        const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += size_t(n);
    }
}

// On an error `out` keeps whatever was parsed before it. A repeated option overwrites its earlier
// value.
std::string parseOptions(int argc, const char* const* argv, const std::vector<ExtraOption>& programExtras,
                         Options& out) {
    const std::vector<ExtraOption> extras = withModuleOptions(programExtras);
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument as the option's value and moves `i` past it, so the loop does
        // not read it as an option. It is taken even if it starts with "--"; false means argv has
        // ended.
        auto value = [&](std::string& v) -> bool {
            if (i + 1 >= argc) return false;
            v = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            out.headless = true;
        } else if (a == "--verbose" || a == "-v") {
            out.verbose = true;
        } else if (a == "--help" || a == "-h") {
            out.help = true;
        } else if (a == "--fps") {
            if (!value(v) || !parseNumber(v, out.fps) || out.fps < 1 || out.fps > 1000)
                return "--fps needs a whole number from 1 to 1000";
        } else if (a == "--frames") {
            if (!value(v) || !parseNumber(v, out.frames) || out.frames < 0)
                return "--frames needs a whole number, 0 or more";
        } else if (a == "--seed") {
            uint64_t s = 0;
            if (!value(v) || !parseNumber(v, s)) return "--seed needs a whole number, 0 or more";
            out.seed = s;
        } else if (a == "--data-dir") {
            if (!value(v) || v.empty()) return "--data-dir needs a folder";
            out.dataDir = v;
        } else if (a == "--assets") {
            if (!value(v) || v.empty()) return "--assets needs a folder";
            out.assetsDir = v;
        } else if (a == "--scene") {
            if (!value(v) || v.empty()) return "--scene needs a scene name or file";
            out.scene = v;
        } else if (a == "--script") {
            if (!value(v) || v.empty()) return "--script needs a file, or - for standard input";
            std::error_code ec;
            // The error_code form does not throw, and a missing file passes here because it is not
            // a folder.
            if (v != "-" && std::filesystem::is_directory(v, ec))
                return fmt::format("--script needs a file, not the folder {}", quoteInput(v));
            out.script = v;
        } else if (a == "--window") {
            auto x = v.find('x');
            // The search has to follow value(v), which fills `v`. For 540x960 the x is at 3,
            // giving 540 and 960; 540x960x2 is refused because "960x2" is not a whole number.
            if (!value(v) || (x = v.find('x')) == std::string::npos ||
                !parseNumber(v.substr(0, x), out.width) || !parseNumber(v.substr(x + 1), out.height) ||
                out.width < 64 || out.height < 64 || out.width > 8192 || out.height > 8192)
                return "--window needs a size from 64x64 to 8192x8192, such as 540x960";
        } else if (a == "--screenshot") {
            if (!value(v) || v.empty()) return "--screenshot needs a file name";
            out.screenshot = v;
        } else if (a == "--record" || a == "--replay") {
            if (!value(v) || v.empty()) return fmt::format("{} needs a file name", a);
            (a == "--record" ? out.record : out.replay) = v;
        } else {
            bool known = false;
            for (auto& e : extras) {
                // The length test comes first, so the name is compared only when something follows
                // the dashes.
                if (a.size() < 3 || a.compare(0, 2, "--") != 0 ||
                    a.compare(2, std::string::npos, e.name) != 0)
                    continue;
                known = true;
                if (e.value.empty()) {
                    out.extra[e.name] = std::string(1, '1');
                } else {
                    if (!value(v)) return fmt::format("--{} needs {}", e.name, e.value);
                    long long n = 0;
                    // Both bounds are allowed values. An empty value fails here too, but an option
                    // without `number` accepts it.
                    if (e.number && (!parseNumber(v, n) || n < e.min || n > e.max))
                        return fmt::format("--{} needs a whole number from {} to {}, not {}", e.name, e.min,
                                           e.max, quoteInput(v));
                    out.extra[e.name] = v;
                }
            }
            if (!known) return fmt::format("unknown option {} (see --help)", quoteInput(a));
        }
    }
    // Checked after the loop so that the two options may come in either order. has() looks only in
    // `extra`, so `needs` must name another added option, not a built-in one.
    for (auto& e : extras)
        if (!e.needs.empty() && out.has(e.name) && !out.has(e.needs))
            return fmt::format("--{} goes with --{}", e.name, e.needs);
    if (!out.replay.empty()) {
        // A replay's input, seed and frame count are the recording's.
        const char* clash = !out.record.empty()   ? "--record"
                            : !out.script.empty() ? "--script"
                            : out.seed            ? "--seed"
                            : out.frames >= 0     ? "--frames"
                                                  : nullptr;
        if (clash)
            return fmt::format("--replay plays the recorded run as it was; it does not take {}", clash);
    }
    // Without a frame count there is no last frame to capture; a replay brings its own.
    if (!out.screenshot.empty() && out.frames < 0 && out.replay.empty())
        return "--screenshot needs --frames N (or --replay): the picture is taken after the last frame";
    return {};
}

}  // namespace engine::app
