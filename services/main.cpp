// tumbrelix-services: the game-services server. See services/README.md for its API and how to run it.
#include "services/Options.h"
#include "services/Server.h"
#include "services/Tokens.h"

#include <cstdio>
#include <string>
#include <vector>

// The exit code tells the caller what happened: 0 after help, 2 for options that cannot be used, 1
// for no random source, otherwise what serve returns.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const services::ParsedOptions options = services::parseOptions(args);
    if (options.help) {
        std::fputs(services::usage().c_str(), stdout);
        return 0;
    }
    if (!options.settings) {
        std::fprintf(stderr, "tumbrelix-services: %s\n", options.error.c_str());
        return 2;
    }
    // Runs before serve, so no request is taken without a usable random source.
    if (!services::initTokens()) {
        std::fputs("tumbrelix-services: the random source cannot be used\n", stderr);
        return 1;
    }
    return services::serve(*options.settings);
}
