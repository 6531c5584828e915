// Tumbrelix: fire balls from a cannon at stacks of blocks and knock them off the platform.
#include <cstdlib>
#include <iostream>

#include "engine/app/App.h"
#include "engine/app/Console.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace {

// A TUMBRELIX_ASSETS variable that is set but empty counts as unset, so the built-in directory is
// used rather than an empty path.
std::filesystem::path assetRoot() {
    if (const char* env = std::getenv("TUMBRELIX_ASSETS"); env && *env) return env;
    return TUMBRELIX_ASSET_DIR;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace engine;
    std::vector<app::ExtraOption> extras = {
        {"bench", "NAME", "run a benchmark scene headless and print its figures (tower)"},
        {"boxes", "N", "boxes in the benchmark tower (default 500)"},
    };
    app::Options options;
    // A non-empty message means the options were bad: exit code 2, while asking for help gives 0.
    std::string error = app::parseOptions(argc, argv, extras, options);
    if (!error.empty()) {
        std::cerr << "tumbrelix: " << error << "\n";
        return 2;
    }
    if (options.help) {
        std::cout << app::usage(extras);
        return 0;
    }
    // Set before the application is built, so that start already has the asset root.
    assets::setRoot(assetRoot());

    app::App application(options);
    // A nonzero result skips run and becomes the exit code.
    if (int rc = application.start("demo"); rc != 0) return rc;
    return application.run();
}
