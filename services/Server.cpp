#include "services/Server.h"

#include "services/Connection.h"
#include "services/RateLimit.h"
#include "services/Redis.h"
#include "services/Routes.h"
#include "services/Store.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace services {

namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;

// A warning only: a Redis run without its append-only file loses acknowledged scores on a crash,
// but a managed Redis may forbid CONFIG, so the server does not refuse to start.
void checkRedis(Store& store) {
    auto reply = store.run({"CONFIG", "GET", "appendonly"});
    if (reply.outcome != Outcome::Ok) {
        std::fprintf(stderr,
                     "tumbrelix-services: warning: Redis cannot be used yet (%s); requests will retry\n",
                     reply.reason.c_str());
        return;
    }
    if (reply.value.type == RedisReply::Type::Array && reply.value.elements.size() == 2 &&
        reply.value.elements[1].text != "yes")
        std::fprintf(stderr,
                     "tumbrelix-services: warning: Redis runs without appendonly yes; scores may be lost "
                     "when it stops\n");
}

// Every open connection is a descriptor: the soft limit (often 1024) would refuse clients long
// before memory runs short, so the server takes what the hard limit allows.
void raiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// The cores this process may run on: fewer than the machine's when it is pinned (taskset, a
// container's CPU set), and threads sized to the machine would only take turns on them.
unsigned usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// Accepts for as long as the listener is open, dealing the connections out to the network threads in
// turn. Out of descriptors, it waits a moment instead of spinning on the same failure; the
// connections that are open go on being served.
class Acceptor {
  public:
    Acceptor(net::io_context& io, tcp::acceptor& listener,
             std::vector<std::unique_ptr<net::io_context>>& loops, std::atomic<std::size_t>& nextLoop,
             const ConnectionLimits& limits, const RequestHandler& handler,
             std::vector<std::unique_ptr<net::thread_pool>>& workers)
        : listener_(listener),
          loops_(loops),
          nextLoop_(nextLoop),
          pause_(io),
          limits_(limits),
          handler_(handler),
          workers_(workers) {}

    void accept() {
        // Each network thread runs a context of its own: a connection's events never meet another
        // thread's on a shared queue, and its socket needs no strand.
        const std::size_t index = nextLoop_.fetch_add(1, std::memory_order_relaxed) % loops_.size();
        listener_.async_accept(
            *loops_[index], [this, index](boost::system::error_code ec, tcp::socket socket) {
                if (ec == net::error::operation_aborted || !listener_.is_open()) return;
                if (ec) {
                    if (!warned_)
                        std::fprintf(stderr, "tumbrelix-services: cannot accept a connection: %s\n",
                                     ec.message().c_str());
                    warned_ = true;
                    pause_.expires_after(std::chrono::milliseconds(50));
                    pause_.async_wait([this](boost::system::error_code waitEc) {
                        if (!waitEc) accept();
                    });
                    return;
                }
                warned_ = false;
                socket.set_option(tcp::no_delay(true), ec);
                serveConnection(std::move(socket), limits_, handler_, *workers_[index]);
                accept();
            });
    }

  private:
    tcp::acceptor& listener_;
    std::vector<std::unique_ptr<net::io_context>>& loops_;
    std::atomic<std::size_t>& nextLoop_;
    net::steady_timer pause_;
    const ConnectionLimits& limits_;
    const RequestHandler& handler_;
    std::vector<std::unique_ptr<net::thread_pool>>& workers_;
    bool warned_ = false;
};

// SO_REUSEADDR lets a restarted server take its port while old connections linger; SO_REUSEPORT,
// only when asked for, lets several processes share one port. Without it a port another server
// holds is refused, not silently shared.
bool listen(tcp::acceptor& listener, const Settings& settings, std::string& error) {
    boost::system::error_code ec;
    const auto address = net::ip::make_address(settings.listenAddress, ec);
    if (ec) {
        error = "\"" + settings.listenAddress + "\" is not an IP address";
        return false;
    }
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(settings.port));
    listener.open(endpoint.protocol(), ec);
    if (!ec) listener.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec && settings.reusePort) {
        const int on = 1;
        if (::setsockopt(listener.native_handle(), SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0)
            ec.assign(errno, boost::system::system_category());
    }
    if (!ec) listener.bind(endpoint, ec);
    if (ec == net::error::address_in_use) {
        error =
            "the port is in use by another program (another tumbrelix-services?); give --reuse-port to "
            "every server that is to share it";
        return false;
    }
    if (!ec) listener.listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    return true;
}

}  // namespace

int serve(const Settings& settings) {
    std::signal(SIGPIPE, SIG_IGN);
    raiseDescriptorLimit();

    const RedisAddress primary{settings.redisHost, settings.redisPort, settings.redisPassword,
                               settings.redisTimeoutMs};
    std::vector<RedisAddress> sentinels;
    for (const HostPort& s : settings.sentinels)
        sentinels.push_back({s.host, s.port, "", settings.redisTimeoutMs});
    RedisPool pool(primary, sentinels, settings.sentinelPrimary);
    std::vector<std::unique_ptr<RedisPool>> replicaPools;
    std::vector<RedisPool*> replicas;
    for (const HostPort& r : settings.readReplicas) {
        replicaPools.push_back(std::make_unique<RedisPool>(
            RedisAddress{r.host, r.port, settings.redisPassword, settings.redisTimeoutMs}));
        replicas.push_back(replicaPools.back().get());
    }
    const ReplicaAcks acks{settings.replicaAcks.value_or(sentinels.empty() ? 0 : 1),
                           settings.replicaAckTimeoutMs};
    Store store(pool, replicas, acks);
    RateLimiter limiter(store);
    Routes routes(settings, store, limiter);
    const RequestHandler handler = [&routes](Request& req, Response& res) { routes.handle(req, res); };
    const ConnectionLimits limits{settings.maxBodyBytes, ConnectionLimits{}.maxHeaderBytes,
                                  std::chrono::milliseconds(settings.requestTimeoutMs),
                                  std::chrono::milliseconds(settings.requestTimeoutMs)};

    // Some threads wait on the sockets and do the HTTP; the workers, more of them than cores, work on
    // requests, each blocked on its Redis round trips meanwhile. A connection holds a worker only
    // while one of its requests is being worked on. A network thread for each core (at most 8): the
    // workers spend their time blocked on Redis, and on a few cores (the server pinned to them) half
    // as many network threads as cores left one thread doing all the HTTP while the others idled.
    const int ioThreads = static_cast<int>(std::clamp(usableCores(), 1u, 8u));
    std::vector<std::unique_ptr<net::io_context>> loops;
    loops.reserve(static_cast<std::size_t>(ioThreads));
    for (int i = 0; i < ioThreads; ++i) loops.push_back(std::make_unique<net::io_context>(1));
    net::io_context& io = *loops.front();
    std::atomic<std::size_t> nextLoop{0};
    // Each network thread hands its requests to workers of its own: with one pool for all, every
    // request of every connection went through the pool's one lock, and on a busy machine a thread
    // holding it was preempted while the others queued behind it.
    std::vector<std::unique_ptr<net::thread_pool>> workers;
    workers.reserve(static_cast<std::size_t>(ioThreads));
    for (int i = 0; i < ioThreads; ++i)
        workers.push_back(std::make_unique<net::thread_pool>(
            static_cast<std::size_t>(std::max(1, (settings.threads + ioThreads - 1) / ioThreads))));
    tcp::acceptor listener(io);
    std::string error;
    if (!listen(listener, settings, error)) {
        std::fprintf(stderr, "tumbrelix-services: cannot listen on %s:%d: %s\n",
                     settings.listenAddress.c_str(), settings.port, error.c_str());
        return 1;
    }
    checkRedis(store);
    std::printf("tumbrelix-services listening on %s:%d\n", settings.listenAddress.c_str(),
                static_cast<int>(listener.local_endpoint().port()));
    std::fflush(stdout);

    // One accept waiting per thread: a crowd connecting at once (clients cut off together at their
    // deadline, coming back) is taken in parallel, and a health check behind it waits less.
    std::vector<std::unique_ptr<Acceptor>> acceptors;
    for (int i = 0; i < ioThreads; ++i) {
        acceptors.push_back(
            std::make_unique<Acceptor>(io, listener, loops, nextLoop, limits, handler, workers));
        acceptors.back()->accept();
    }
    net::signal_set stopSignals(io, SIGTERM, SIGINT);
    stopSignals.async_wait([&](const boost::system::error_code&, int) {
        boost::system::error_code ignored;
        listener.close(ignored);
        for (auto& loop : loops) loop->stop();
    });

    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(ioThreads - 1));
    // A context whose connections have all gone has nothing to do and would return: the guards keep
    // each running until the stop.
    std::vector<net::executor_work_guard<net::io_context::executor_type>> keepRunning;
    keepRunning.reserve(loops.size());
    for (auto& loop : loops) keepRunning.push_back(net::make_work_guard(*loop));
    for (int i = 1; i < ioThreads; ++i)
        threads.emplace_back([&loops, i] { loops[static_cast<std::size_t>(i)]->run(); });
    io.run();
    for (std::thread& thread : threads) thread.join();
    for (auto& pool : workers) pool->stop();
    for (auto& pool : workers) pool->join();
    return 0;
}

}  // namespace services
