// The hostile server on its own, for scripts that drive the game binary: every request is answered
// by trickling, one byte every 50 ms, for as long as the client stays. Prints
// "listening on PORT" once it accepts connections; ends at SIGTERM or after 60 s, whichever comes
// first.
#include <chrono>
#include <csignal>
#include <iostream>
#include <vector>

#include <pthread.h>

#include "tests/platform/gameservices/HostileServer.h"

int main() {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);  // the server's threads too: the loop below takes them

    services::test::HostileServer server;
    std::vector<services::test::HostileServer::Rule> rules;
    for (const char* method : {"GET", "POST", "PATCH"}) rules.push_back({method, ".*", 200, "{", 50});
    server.answer(rules);
    std::cout << "listening on " << server.port() << std::endl;

    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
        timespec tick{0, 100'000'000};
        if (sigtimedwait(&stop, nullptr, &tick) > 0) break;
    }
    return 0;
}
