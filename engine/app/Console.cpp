/*
 * Turns lines of text into actions on a running App. run reads the lines, execute splits each into
 * words and looks the first one up among the built-in commands, then among those added by modules,
 * and the handler answers true, or false with a message that ends the run. Commands that act on
 * the game feed the input and then step frames themselves, so the game moves only as far as the
 * script asks. Queries build one JSON value and print it through out_. Module setups run in the
 * constructor, so they must be registered before the Console is made.
 */
#include "engine/app/Console.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <type_traits>

#include "engine/app/App.h"
#include "engine/app/QuoteInput.h"
#include "engine/app/RunTape.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/storage/KillAtWrite.h"
#include "engine/storage/Stores.h"

namespace engine::app {

namespace {

// Splits on spaces; "double quotes" keep a name with spaces together.
bool tokenize(const std::string& line, std::vector<std::string>& out, std::string& error) {
    std::string cur;
    // have tells an empty quoted word from no word at all: type "" gives two words, the second one
    // empty. A quote may also open inside a word, so a"b c"d is the single word ab cd. There is no
    // way to escape a quote character.
    bool inQuote = false, have = false;
    for (char ch : line) {
        if (ch == '"') {
            // A carriage return counts as a space below, so a script with Windows line ends does
            // not carry it into its last argument.
            inQuote = !inQuote;
            have = true;
        } else if (!inQuote && (ch == ' ' || ch == '\t' || ch == '\r')) {
            if (have) out.push_back(cur);
            cur.clear();
            have = false;
        } else {
            cur += ch;
            have = true;
        }
    }
    if (inQuote) {
        error = "a quote is not closed";
        return false;
    }
    if (have) out.push_back(cur);
    return true;
}

// A whole decimal number, or a finite one: "nan" and "inf" are no amounts of time or pixels.
template <class T>
bool number(const std::string& s, T& out) {
    // The text must be used up to its end: "12x" stops at the x and is refused. from_chars also
    // refuses a leading space or plus sign, and reports a value too large for T through ec.
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    if (ec != std::errc() || p != s.data() + s.size()) return false;
    if constexpr (std::is_floating_point_v<T>) return std::isfinite(out);
    return true;
}

// Depth first, the object itself before its children, so among objects of the same name the first
// one met in that order is returned.
GameObject* findDeep(GameObject& o, std::string_view name) {
    if (o.name() == name) return &o;
    for (auto* c : o.children())
        if (auto* f = findDeep(*c, name)) return f;
    return nullptr;
}

// Like World::find, but also sees inactive objects (a hidden view is still worth dumping).
GameObject* findAny(World& w, const std::string& path) {
    // The world's own search goes first, and the walk below is tried only when it finds nothing.
    if (auto* o = w.find(path)) return o;
    size_t slash = path.find('/');
    for (auto* r : w.roots()) {
        if (slash == std::string::npos) {
            if (auto* f = findDeep(*r, path)) return f;
        } else if (r->name() == path.substr(0, slash)) {
            // For Canvas/Menu/Play the root must be named Canvas, and its transform looks up
            // Menu/Play. When that fails the loop goes on, since another root may have the same
            // name.
            if (auto* t = r->transform().find(std::string_view(path).substr(slash + 1)))
                return &t->gameObject();
        }
    }
    return nullptr;
}

// The map is made on the first call, so a module can register during static initialisation
// whatever the order of the source files. Being a map, it gives the setups back sorted by name,
// not in the order they were added.
std::map<std::string, Console::Setup>& setups() {
    static std::map<std::string, Console::Setup> all;
    return all;
}

// Each module's help lines, in the order the modules registered.
std::vector<std::pair<std::string, std::vector<Console::HelpLine>>>& moduleHelp() {
    static std::vector<std::pair<std::string, std::vector<Console::HelpLine>>> all;
    return all;
}

}  // namespace

// Registering a name again replaces its setup and its help, and the help keeps its old place in
// the list. A new name without help lines adds no entry to the help. A Console that already exists
// does not run the new setup.
void Console::addSetup(const std::string& name, Setup setup, std::vector<HelpLine> help) {
    setups()[name] = std::move(setup);
    auto& all = moduleHelp();
    auto it = std::find_if(all.begin(), all.end(), [&](const auto& m) { return m.first == name; });
    if (it != all.end())
        it->second = std::move(help);
    else if (!help.empty())
        all.emplace_back(name, std::move(help));
}

Console::Console(App& app) : app_(app) {
    // std::endl flushes after each line, so a program reading the output through a pipe gets an
    // answer as soon as it is printed.
    out_ = [](const std::string& s) { std::cout << s << std::endl; };
    for (auto& [name, setup] : setups()) setup(*this, app);
}

// Returns 0 at the end of the input or once a quit is asked for, and 2 at the first line that
// fails; the lines after it are not run. Quitting is checked before each read, so a line that
// follows quit is never taken from the stream.
int Console::run(std::istream& in, const std::string& name) {
    std::string line;
    int lineNo = 0;
    while (!app_.quitRequested() && std::getline(in, line)) {
        // Blank lines and comments are counted too, so the number in the message matches the one
        // an editor shows.
        ++lineNo;
        std::string error;
        if (!execute(line, error)) {
            // The message may quote the line: never a megabyte of it, nor raw control bytes.
            std::string msg =
                printableMessage(name) + ":" + std::to_string(lineNo) + ": " + printableMessage(error);
            log::error("{}", msg);
            return 2;
        }
    }
    return 0;
}

// The console's own commands: what each is typed as, its help line, and the member that runs it.
struct Console::Builtin {
    const char* usage;  // its first word is the command
    const char* help;
    bool (Console::*run)(const Args& args, std::string& error);
    bool changesState = false;  // a recording keeps the line, to run it again at its frame
};

// The rows are searched from the top by the first word of their usage, so a second row with the
// same word would never be reached. A row that leaves out its last value gets changesState false;
// set is the one that turns it on. The help prints the rows in this order.
const std::vector<Console::Builtin>& Console::builtins() {
    static const std::vector<Builtin> table = {
        {"wait SECONDS", "run frames for that much time", &Console::waitCommand},
        {"frames N", "run N frames", &Console::framesCommand},
        {"tap X Y", "tap at pixel (X, Y), origin bottom left", &Console::tapCommand},
        {"click OBJECT",
         "tap the interface button on an object (a name or a path) at its centre, as\n"
         "a finger would; refused, naming what is on top, when something covers it",
         &Console::clickCommand},
        {"type TEXT",
         "type text on the keyboard, in one frame (quote it when it has spaces);\n"
         "a text field with the focus takes it",
         &Console::typeCommand},
        {"key NAME", "press and release a key as SDL names it (Return, Backspace, Escape)",
         &Console::keyCommand},
        {"locate OBJECT",
         "print one JSON line with the object's pixel, origin bottom left as tap\n"
         "takes it: {\"locate:OBJECT\":[x,y]}; an interface object's centre, else\n"
         "where the main camera shows the object",
         &Console::locateCommand},
        {"focus out|in", "the window loses or regains the focus (the player leaves and comes back)",
         &Console::focusCommand},
        {"dump PATH...",
         "print one JSON line: Object:Component.field, Object:Component,\n"
         "tag:Name (active objects with the tag), active:Object,\n"
         "pos:Object (world position [x,y,z]),\n"
         "pref:Key (plain store), secure:Key (protected store)",
         &Console::dumpCommand},
        {"prefs",
         "print both stores, decrypted, as one JSON line\n"
         "(bytes that are not UTF-8 print as U+FFFD, here, in dump and in services)",
         &Console::prefsCommand},
        {"set pref:KEY N",
         "store a value (secure:KEY N, or secure:KEY true|false, for the\n"
         "protected store), to prepare a state for a test",
         &Console::setCommand, true},
        {"kill-at-write N",
         "the process is killed (SIGKILL) just before the Nth write to a store from\n"
         "now on, to see what a kill leaves on disk",
         &Console::killAtWriteCommand},
        {"screenshot FILE", "save a PNG of the window", &Console::screenshotCommand},
        {"record FILE",
         "record the run in FILE, from its start: before the first frame (the `set`\n"
         "lines before it are kept), as --record does",
         &Console::recordCommand},
        {"stop", "end the recording, write its file and print the digest of the state",
         &Console::stopCommand},
        {"quit", "end the run", &Console::quitCommand},
    };
    return table;
}

// The built-in commands come first, then the modules' lines in the order of moduleHelp.
std::vector<Console::HelpLine> Console::help() {
    std::vector<HelpLine> all;
    for (const Builtin& b : builtins()) all.push_back({b.usage, b.help});
    for (const auto& [name, lines] : moduleHelp())
        for (const HelpLine& l : lines) all.push_back(l);
    return all;
}

std::string Console::helpText() {
    std::string out;
    for (const HelpLine& l : help()) {
        // The help text starts at column 24. "    quit" is 8 characters long and gets 16 spaces; a
        // usage that reaches 24 characters gets a line break and a full indent instead, so the two
        // never run together.
        std::string usage = "    " + l.usage;
        // A usage too long for its column has its help start on the next line.
        usage += usage.size() < 24 ? std::string(24 - usage.size(), ' ') : "\n" + std::string(24, ' ');
        out += usage;
        // Each line break inside a help text is followed by the same indent, which keeps its later
        // lines in the column.
        for (char ch : l.help) out += ch == '\n' ? "\n" + std::string(24, ' ') : std::string(1, ch);
        out += '\n';
    }
    return out;
}

// Returns true when the line was carried out or had nothing to do, else false with the reason in
// error. Built-in commands are tried before the modules' own, so a module cannot replace one by
// using its name.
bool Console::execute(const std::string& line, std::string& error) {
    std::vector<std::string> t;
    if (!tokenize(line, t, error)) return false;
    // The # must open the first word; further along the line it is part of an argument. An empty
    // quoted first word is fine here, since index 0 of an empty string reads its terminating zero,
    // and the line then ends as an unknown command.
    if (t.empty() || t[0][0] == '#') return true;
    const std::string& cmd = t[0];
    const Args args(t.begin() + 1, t.end());
    for (const Builtin& b : builtins()) {
        const std::string_view usage = b.usage;
        // A usage without arguments, such as prefs, has no space: find gives npos and substr keeps
        // the whole text.
        if (usage.substr(0, usage.find(' ')) != cmd) continue;
        if (!(this->*b.run)(args, error)) return false;
        // The tape hears of the line only after it succeeded, so a refused command is not handed
        // to it. It gets the line as typed, quotes included, which execute can split again in the
        // same way.
        if (b.changesState) app_.tape().commandRan(line);
        return true;
    }
    if (auto it = commands_.find(cmd); it != commands_.end()) {
        if (!it->second(args, error)) return false;
        // A module's command listed as changing state is handed to the tape only when it was given
        // arguments; typed alone, it runs without being noted.
        if (!args.empty() &&
            std::find(stateCommands_.begin(), stateCommands_.end(), cmd) != stateCommands_.end())
            app_.tape().commandRan(line);
        return true;
    }
    error = "unknown command " + quoteInput(cmd);
    return false;
}

namespace {
// A command given other than `n` arguments is answered with its usage.
bool want(const std::vector<std::string>& args, size_t n, const char* shape, std::string& error) {
    if (args.size() == n) return true;
    error = std::string("usage: ") + shape;
    return false;
}
}  // namespace

// runSeconds allows half a frame of tolerance: at a fixed 60 frames a second, wait 0.1 runs 6
// frames, and wait 0 runs none. A quit asked for during the wait ends it early.
bool Console::waitCommand(const Args& args, std::string& error) {
    double s = 0;
    // The count is checked before args[0] is read, here and in the other commands that take
    // arguments.
    if (!want(args, 1, "wait SECONDS", error)) return false;
    if (!number(args[0], s) || s < 0 || s > 24 * 3600) {
        error = "wait needs a number of seconds from 0 to 86400, not " + quoteInput(args[0]);
        return false;
    }
    app_.runSeconds(s);
    return true;
}

bool Console::framesCommand(const Args& args, std::string& error) {
    long n = 0;
    if (!want(args, 1, "frames N", error)) return false;
    if (!number(args[0], n) || n < 0) {
        error = "frames needs a whole number, 0 or more, not '" + args[0] + "'";
        return false;
    }
    // Stops before n frames when the game asks to quit; the command still succeeds, and run then
    // ends on the quit.
    app_.runFrames(n);
    return true;
}

bool Console::tapCommand(const Args& args, std::string& error) {
    float x = 0, y = 0;
    if (!want(args, 2, "tap X Y", error)) return false;
    if (!number(args[0], x) || !number(args[1], y)) {
        error = "tap needs two pixel coordinates, not '" + args[0] + " " + args[1] + "'";
        return false;
    }
    Vec2 size = app_.platform().screenSize();
    // The far edges are outside: on a screen 1280 wide, x may be 1279.5 but not 1280.
    if (x < 0 || y < 0 || x >= size.x || y >= size.y) {
        error = "tap " + args[0] + " " + args[1] + " is outside the screen";
        return false;
    }
    tap({x, y});
    return true;
}

bool Console::typeCommand(const Args& args, std::string& error) {
    // As typed on a keyboard: text fields with the focus take it.
    if (!want(args, 1, "type TEXT (quote it when it has spaces)", error)) return false;
    // The text is handed over before the step, so the frame that follows is the one that can take
    // it.
    app_.input().typeText(args[0]);
    app_.step();
    return true;
}

bool Console::keyCommand(const Args& args, std::string& error) {
    if (!want(args, 1, "key NAME (as SDL names keys: Return, Backspace, Escape)", error)) return false;
    // The press and the release fall in two separate frames, so the game runs a whole frame with
    // the key down.
    app_.input().keyPress(args[0]);
    app_.step();
    app_.input().keyRelease(args[0]);
    app_.step();
    return true;
}

// With a clicker_ the name becomes a pixel and the click is a real tap of two frames, which also
// tests that the button can be reached. Without one the object gets a Click message directly,
// followed by a single frame.
bool Console::clickCommand(const Args& args, std::string& error) {
    if (!want(args, 1, "click OBJECT", error)) return false;
    // Checked before either way of clicking, so an unknown name gets the same message in both, and
    // the pointer used further down cannot be null.
    if (!findAny(app_.world(), args[0])) {
        error = "no object named '" + args[0] + "'";
        return false;
    }
    if (clicker_) {
        auto at = clicker_(args[0], error);
        if (!at) return false;
        tap(*at);
        return true;
    }
    // Without an interface to aim at, the button is pressed by name.
    GameObject* o = findAny(app_.world(), args[0]);
    // sendMessage returning 0 is taken to mean that nothing on the object answers to Click.
    if (o->sendMessage("Click") == 0) {
        error = "'" + args[0] + "' has no button to click";
        return false;
    }
    app_.step();
    return true;
}

bool Console::focusCommand(const Args& args, std::string& error) {
    // A wrong count ends the test at once, so args[0] is not read when there is none. Both
    // mistakes get the same message.
    if (!want(args, 1, "focus out|in", error) || (args[0] != "out" && args[0] != "in")) {
        error = "usage: focus out|in";
        return false;
    }
    app_.world().setApplicationFocus(args[0] == "in");
    app_.step();
    return true;
}

bool Console::locateCommand(const Args& args, std::string& error) {
    if (!want(args, 1, "locate OBJECT", error)) return false;
    auto at = locate(args[0], error);
    if (!at) return false;
    printJson(Json{{"locate:" + args[0], {at->x, at->y}}});
    return true;
}

// The values are gathered first and printed together, so one bad path makes the command fail with
// nothing printed. A path given twice appears once.
bool Console::dumpCommand(const Args& args, std::string& error) {
    if (args.empty()) {
        error = "usage: dump PATH...";
        return false;
    }
    Json line = Json::object();
    for (auto& p : args) {
        auto v = dumpValue(p, error);
        if (!v) return false;
        line[p] = *v;
    }
    printJson(line);
    return true;
}

bool Console::prefsCommand(const Args& args, std::string& error) {
    if (!want(args, 0, "prefs", error)) return false;
    printJson(prefs());
    return true;
}

bool Console::screenshotCommand(const Args& args, std::string& error) {
    if (!want(args, 1, "screenshot FILE", error)) return false;
    std::filesystem::path file = args[0];
    // A relative name is taken from the data folder, not from the folder the program was started
    // in; record does the same.
    if (file.is_relative()) file = app_.stores().dataDir() / file;
    if (!app_.platform().screenshot(file, error)) return false;
    log::info("screenshot saved to {}", file.string());
    return true;
}

// Writes straight to the current stores without running a frame.
bool Console::setCommand(const Args& args, std::string& error) {
    // set pref:Key N | set secure:Key N | set secure:Key true|false   (QA: prepare a state)
    if (!want(args, 2, "set pref:KEY N | set secure:KEY N|true|false", error)) return false;
    const std::string& key = args[0];
    const std::string& v = args[1];
    long long n = 0;
    // Parsed as a wider type first, then held to 32 bits, because setInt is given an int:
    // 3000000000 parses but is refused instead of being cut short.
    bool isNumber = number(v, n) && n >= INT32_MIN && n <= INT32_MAX;
    // The prefix is 5 characters long, so a size above 5 means the key is not empty; secure: is 7
    // long and is checked in the same way.
    if (key.rfind("pref:", 0) == 0 && key.size() > 5 && isNumber) {
        app_.stores().plain().setInt(key.substr(5), int(n));
        return true;
    }
    if (key.rfind("secure:", 0) == 0 && key.size() > 7 && (isNumber || v == "true" || v == "false")) {
        auto& secure = app_.stores().secure();
        if (isNumber)
            secure.setInt(key.substr(7), int(n));
        else
            secure.setBool(key.substr(7), v == "true");
        return true;
    }
    error = "set needs pref:KEY or secure:KEY and a whole number (or true/false for secure), not '" + key +
            " " + v + "'";
    return false;
}

bool Console::killAtWriteCommand(const Args& args, std::string& error) {
    // QA: what a kill between two writes leaves on disk
    long n = 0;
    if (!want(args, 1, "kill-at-write N", error)) return false;
    // The upper limit also makes the cast to int below lossless.
    if (!number(args[0], n) || n < 1 || n > 1000000) {
        error = "kill-at-write needs a whole number of writes from 1 to 1000000, not " + quoteInput(args[0]);
        return false;
    }
    storage::killAtWrite(int(n));
    return true;
}

bool Console::recordCommand(const Args& args, std::string& error) {
    if (!want(args, 1, "record FILE", error)) return false;
    std::filesystem::path file = args[0];
    if (file.is_relative()) file = app_.stores().dataDir() / file;
    // The random source was seeded when the App started, before any command ran, so the recording
    // is given that seed and not a new one.
    return app_.tape().startRecording(file, app_.seed(), error);
}

bool Console::stopCommand(const Args& args, std::string& error) {
    if (!want(args, 0, "stop", error)) return false;
    // A recording kept in memory is the game's, not the script's to end.
    if (!app_.tape().recordingToFile()) {
        error = "nothing is being recorded";
        return false;
    }
    return app_.tape().stopRecording(error);
}

bool Console::quitCommand(const Args& args, std::string& error) {
    if (!want(args, 0, "quit", error)) return false;
    // No frame is run here; the loop in run sees the request before it reads another line.
    app_.requestQuit(0);
    return true;
}

// The part before the first colon is tried as tag, pref or secure, then as a module's resolver,
// then as pos or active, and last as an object's name. A resolver can therefore take over pos,
// active or the name of an object, but not the first three. An empty result means failure with
// error set, while a JSON null is a valid answer for a key that is not stored.
std::optional<Console::Json> Console::dumpValue(const std::string& path, std::string& error) {
    size_t colon = path.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == path.size()) {
        error = "dump path '" + path + "' is not Object:Component[.field] or prefix:name";
        return std::nullopt;
    }
    // Only the first colon splits the path, so pref:a:b asks for the key a:b.
    std::string head = path.substr(0, colon), rest = path.substr(colon + 1);
    World& w = app_.world();
    if (head == "tag") return Json(w.countWithTag(rest));
    if (head == "pref") {
        auto& plain = app_.stores().plain();
        // Null tells a key that was never stored from one that holds 0.
        if (!plain.hasKey(rest)) return Json(nullptr);
        return Json(plain.getInt(rest, 0));
    }
    if (head == "secure") {
        // The entries carry their value as text beside a type name: bool becomes a JSON true or
        // false, and the other types are read as whole numbers.
        for (auto& e : app_.stores().secure().entries()) {
            if (e.key != rest) continue;
            if (e.type == "bool") return Json(e.value == "true");
            return Json(std::stoll(e.value));
        }
        return Json(nullptr);
    }
    if (auto it = resolvers_.find(head); it != resolvers_.end()) return it->second(rest, error);
    if (head == "pos") {
        GameObject* o = findAny(w, rest);
        if (!o) {
            error = "no object named '" + rest + "'";
            return std::nullopt;
        }
        Vec3 p = o->transform().position();
        return Json{p.x, p.y, p.z};
    }
    if (head == "active") {
        // findAny also sees inactive objects, so a hidden one answers false here instead of
        // failing as unknown.
        GameObject* o = findAny(w, rest);
        if (!o) {
            error = "no object named '" + rest + "'";
            return std::nullopt;
        }
        return Json(o->activeInHierarchy());
    }
    GameObject* o = findAny(w, head);
    if (!o) {
        error = "no object named '" + head + "'";
        return std::nullopt;
    }
    size_t dot = rest.find('.');
    // For Player:Health.hp the component is Health and the field hp. Without a dot, npos makes
    // substr take all of rest, and the whole component is dumped below.
    std::string compName = rest.substr(0, dot);
    Component* c = o->getComponent(compName);
    if (!c) {
        error = "'" + head + "' has no component " + compName;
        return std::nullopt;
    }
    const TypeInfo& type = c->typeInfo();
    if (dot == std::string::npos) {
        Json all = Json::object();
        // Goes from the component's own type up through its bases. A name already written is kept,
        // so a derived type's field wins over a base field of the same name.
        for (const TypeInfo* t = &type; t; t = t->base)
            for (auto& f : t->fields)
                if (!all.contains(f.name)) all[f.name] = f.write(*c);
        return all;
    }
    std::string fieldName = rest.substr(dot + 1);
    const FieldInfo* f = type.field(fieldName);
    if (!f) {
        error = compName + " has no field '" + fieldName + "'";
        return std::nullopt;
    }
    return f->write(*c);
}

// A tap takes two frames: the pointer arrives and goes down in the first and is let go in the
// second. The move comes before the press, so the pointer is already at the spot when it goes
// down.
void Console::tap(Vec2 at) {
    app_.input().pointerMove(at);
    app_.input().pointerPress(at);
    app_.step();
    app_.input().pointerRelease(at);
    app_.step();
}

// The locator_ is asked first; when it has no answer, the object's world position goes through
// projector_. The result is in screen pixels, and an object whose position is off the screen is
// not refused here.
std::optional<Vec2> Console::locate(const std::string& object, std::string& error) {
    World& w = app_.world();
    GameObject* o = findAny(w, object);
    if (!o) {
        error = "no object named '" + object + "'";
        return std::nullopt;
    }
    if (locator_)
        if (auto at = locator_(object)) return at;
    if (!projector_) {
        error = "this program shows the console no camera to locate '" + object + "' with";
        return std::nullopt;
    }
    std::optional<Vec3> s = projector_(w, o->transform().position());
    if (!s) {
        error = "no camera tagged \"MainCamera\" to locate '" + object + "' with";
        return std::nullopt;
    }
    // Written as a negated test so that a depth that is not a number is refused along with zero
    // and negative ones.
    if (!(s->z > 0.f)) {
        error = "'" + object + "' is behind the camera";
        return std::nullopt;
    }
    return Vec2(s->x, s->y);
}

void Console::printJson(const Json& line) const {
    // The arguments ask for one compact line and leave letters beyond ASCII unescaped. With the
    // replace handler, bytes that are not UTF-8 are substituted; the default handler would throw.
    out_(line.dump(-1, ' ', false, Json::error_handler_t::replace));
}

Console::Json Console::prefs() const {
    Json plain = Json::object();
    for (auto& [k, v] : app_.stores().plain().entries()) {
        long long n = 0;
        // The plain store's entries come as text, so a value that reads fully as a whole number is
        // printed as one: 12 becomes a number, while 1.5 stays a string.
        plain[k] = number(v, n) ? Json(n) : Json(v);
    }
    Json secure = Json::object();
    // The protected store names the type of each entry, so nothing has to be guessed from the text
    // as it is above.
    for (auto& e : app_.stores().secure().entries()) {
        if (e.type == "bool")
            secure[e.key] = e.value == "true";
        else
            secure[e.key] = std::stoll(e.value);
    }
    return Json{{"plain", plain}, {"secure", secure}};
}

}  // namespace engine::app
