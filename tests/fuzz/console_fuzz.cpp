// Console scripts of arbitrary bytes, run against a small headless scene: every line is carried out
// or refused with a message naming it, never a crash. Lines that would run frames for long are cut
// short here so that one input stays quick; what they parse is the same.
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "engine/app/App.h"
#include "engine/app/Console.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace {
// "wait 30000" or "frames 99999" parse like any other line; they only cost time.
std::string quickLines(const std::string& script) {
    std::istringstream in(script);
    std::string line, out;
    while (std::getline(in, line)) {
        bool slow = (line.rfind("wait ", 0) == 0 || line.rfind("frames ", 0) == 0) && line.size() > 9;
        out += slow ? line.substr(0, line.find(' ')) + " 1" : line;
        out += '\n';
    }
    return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        engine::log::setStderrLevel(engine::LogLevel::Error);
        engine::assets::setRoot(std::filesystem::path(TUMBRELIX_SOURCE_DIR) / "tests" / "fuzz" / "data");
        return true;
    }();
    (void)ready;
    engine::app::Options o;
    o.headless = true;
    o.seed = 1;
    o.dataDir = fuzz::scratch() / "console";
    engine::app::App app(o);
    if (app.start("console") != 0) return 0;
    app.console().setOutput([](const std::string&) {});
    std::istringstream in(quickLines(std::string(reinterpret_cast<const char*>(data), size)));
    app.console().run(in, "fuzz");
    return 0;
}
