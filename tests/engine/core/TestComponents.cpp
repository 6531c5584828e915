/*
 * Holds the journal that the test components write to, and registers Recorder and Settings so that
 * their fields and methods can be reached by name from data files and messages. The journal is one
 * list for the whole process, so tests clear it before they compare.
 */
#include "TestComponents.h"

TUMBRELIX_ENUM_NAMES(coretest::Settings::Mode, {coretest::Settings::Mode::Easy, "Easy"},
                     {coretest::Settings::Mode::Hard, "Hard"});

namespace coretest {

std::vector<std::string>& journal() {
    // Made on the first call, so it is there whichever source file's statics are set up first.
    static std::vector<std::string> j;
    return j;
}

TUMBRELIX_DESCRIBE(Recorder) {
    t.field("label", &Recorder::label);
    t.field("hits", &Recorder::hits);
    t.method("Ping", &Recorder::ping);
    t.method("Hit", &Recorder::hit);
    t.method("Say", &Recorder::say);
}

TUMBRELIX_DESCRIBE(Settings) {
    t.field("count", &Settings::count);
    t.field("speed", &Settings::speed);
    t.field("flag", &Settings::flag);
    t.field("title", &Settings::title);
    t.field("offset", &Settings::offset);
    t.field("colour", &Settings::colour);
    t.field("mode", &Settings::mode);
    t.field("steps", &Settings::steps);
    t.field("target", &Settings::target);
    t.field("recorder", &Settings::recorder);
    t.field("spawn", &Settings::spawn);
    t.field("onPress", &Settings::onPress);
    // Both ends are allowed: 100 loads and 101 is refused.
    t.field("percent", &Settings::percent).range(0, 100);
    t.field("share", &Settings::share).range(0, 1);
    // The noun goes into the error, as in "expected at least 2 picks, found 1". A file that leaves
    // the field out still loads.
    t.field("picks", &Settings::picks).minSize(2, "picks");
}

namespace {
// The test files name these types, so they are registered before any test runs, as a module's
// register function would.
[[maybe_unused]] const bool g_registered = (Recorder::staticType(), Settings::staticType(), true);
}  // namespace

}  // namespace coretest
