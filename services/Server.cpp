#include "services/Server.h"

#include "services/RateLimit.h"
#include "services/Redis.h"
#include "services/Routes.h"
#include "services/Store.h"

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>

namespace services {

namespace {

// The worker threads block in socket reads and Redis round trips, not on the CPU, so there are
// more of them than cores: one keep-alive connection holds a thread while it is open.
void configure(httplib::Server& server, const Settings& settings) {
    const auto threads = static_cast<std::size_t>(settings.threads);
    server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    server.set_tcp_nodelay(true);
    server.set_keep_alive_max_count(1000);
    server.set_keep_alive_timeout(5);
    server.set_read_timeout(5);
    server.set_write_timeout(5);
    server.set_payload_max_length(settings.maxBodyBytes);
    // A declared length over the limit is refused before the body is read, not drained first.
    server.set_pre_routing_handler(
        [maxBody = settings.maxBodyBytes](const httplib::Request& req, httplib::Response& res) {
            if (req.get_header_value<std::uint64_t>("Content-Length") <= maxBody)
                return httplib::Server::HandlerResponse::Unhandled;
            res.set_header("Connection", "close");
            sendError(res, 413, "body_too_large",
                      "the request body is larger than " + std::to_string(maxBody) + " bytes");
            return httplib::Server::HandlerResponse::Handled;
        });
    server.set_error_handler(
        [maxBody = settings.maxBodyBytes](const httplib::Request&, httplib::Response& res) {
            if (!res.body.empty()) return;  // a route's own error
            switch (res.status) {
                case 413:
                    sendError(res, 413, "body_too_large",
                              "the request body is larger than " + std::to_string(maxBody) + " bytes");
                    break;
                case 404:
                    sendError(res, 404, "not_found", "no such endpoint");
                    break;
                case 400:
                    sendError(res, 400, "malformed_request", "the request is not well-formed HTTP");
                    break;
                default:
                    sendError(res, res.status, "error", "the request failed");
                    break;
            }
        });
    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, const std::exception_ptr&) {
            sendError(res, 500, "internal_error", "the server failed on this request");
        });
}

// A warning only: a Redis run without its append-only file loses acknowledged scores on a crash,
// but a managed Redis may forbid CONFIG, so the server does not refuse to start.
void checkRedis(Store& store) {
    auto reply = store.run({"CONFIG", "GET", "appendonly"});
    if (!reply) {
        std::fprintf(stderr,
                     "tumbrelix-services: warning: Redis cannot be reached yet; requests will retry\n");
        return;
    }
    if (reply->type == RedisReply::Type::Array && reply->elements.size() == 2 &&
        reply->elements[1].text != "yes")
        std::fprintf(stderr,
                     "tumbrelix-services: warning: Redis runs without appendonly yes; scores may be lost "
                     "when it stops\n");
}

}  // namespace

int serve(const Settings& settings) {
    // SIGTERM and SIGINT wait for a thread of their own, so the stop is an ordinary call.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGUSR1);  // the server's own wake-up for that thread
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    RedisPool pool(RedisAddress{settings.redisHost, settings.redisPort, settings.redisPassword,
                                settings.redisTimeoutMs});
    Store store(pool);
    RateLimiter limiter(store);
    Routes routes(settings, store, limiter);
    httplib::Server server;
    configure(server, settings);
    // The library listens with a backlog of 5: a burst of clients connecting at once would wait out
    // SYN retransmits (a second and more). Listening again on the same socket raises it.
    int listener = -1;
    server.set_socket_options([&listener](socket_t sock) {
        httplib::default_socket_options(sock);
        listener = sock;
    });
    routes.install(server);
    checkRedis(store);

    int port = settings.port;
    if (port == 0) {
        port = server.bind_to_any_port(settings.listenAddress);
        if (port < 0) port = 0;
    } else if (!server.bind_to_port(settings.listenAddress, port)) {
        port = 0;
    }
    if (port == 0) {
        std::fprintf(stderr, "tumbrelix-services: cannot listen on %s:%d\n", settings.listenAddress.c_str(),
                     settings.port);
        return 1;
    }
    if (listener >= 0) ::listen(listener, SOMAXCONN);
    std::printf("tumbrelix-services listening on %s:%d\n", settings.listenAddress.c_str(), port);
    std::fflush(stdout);

    std::atomic<bool> stopping = false;
    std::thread stopper([&server, &stopping, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        stopping = true;
        server.stop();
    });
    const bool listened = server.listen_after_bind();
    // A listen that ended on its own still has the waiting thread to release (the signal stays
    // blocked, so it only wakes the wait).
    if (!stopping) pthread_kill(stopper.native_handle(), SIGUSR1);
    stopper.join();
    return listened ? 0 : 1;
}

}  // namespace services
