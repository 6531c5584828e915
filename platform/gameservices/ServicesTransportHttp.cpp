// The native client's requests, over cpp-httplib on the worker thread that asks.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <fmt/format.h>

#include "platform/gameservices/ServicesApi.h"
#include "platform/gameservices/ServicesTransport.h"

namespace platform {

using SteadyClock = std::chrono::steady_clock;

// The client, and a watchdog that cuts off the request under way at its deadline: httplib's
// read time-out starts again with every byte, so it alone never ends a trickled answer.
struct ServicesTransport::Impl {
    Impl(const std::string& host, int port, Timeouts t) : client(host, port), totalMs(t.totalMs) {
        client.set_connection_timeout(std::chrono::milliseconds(t.connectMs));
        client.set_read_timeout(std::chrono::milliseconds(t.readMs));
        client.set_write_timeout(std::chrono::milliseconds(t.readMs));
        client.set_keep_alive(true);
        watchdog = std::thread([this] { watch(); });
    }
    ~Impl() {
        {
            std::lock_guard lock(mutex);
            closing = true;
        }
        wake.notify_all();
        watchdog.join();
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    void watch() {
        std::unique_lock lock(mutex);
        while (!closing) {
            if (!deadline) {
                wake.wait(lock);
                continue;
            }
            if (cancelled || SteadyClock::now() >= *deadline) {
                expired = true;
                deadline.reset();
                // Under the lock, so only the request armed now can be cut.
                client.stop();
                continue;
            }
            // Woken by cancel() without the lock, which the stop above may hold a while: look again soon.
            wake.wait_until(lock, std::min(*deadline, SteadyClock::now() + std::chrono::milliseconds(50)));
        }
    }

    Exchange send(const Request& request);

    httplib::Client client;
    const int totalMs;
    std::mutex mutex;
    std::condition_variable wake;
    std::optional<SteadyClock::time_point> deadline;
    bool expired = false;
    bool closing = false;
    std::atomic<bool> cancelled{false};
    std::thread watchdog;
};

ServicesTransport::ServicesTransport(const std::string& host, int port, Timeouts timeouts)
    : impl_(std::make_unique<Impl>(host, port, timeouts)) {}

ServicesTransport::~ServicesTransport() = default;

void ServicesTransport::cancel() {
    impl_->cancelled = true;
    impl_->wake.notify_all();
}

void ServicesTransport::send(const Request& request, const Done& done) {
    done(impl_->send(request));
}

ServicesTransport::Exchange ServicesTransport::Impl::send(const Request& request) {
    Exchange out;
    if (cancelled) {
        out.error = "cancelled";
        return out;
    }
    httplib::Request req;
    req.method = request.method;
    req.path = request.path;
    if (!request.token.empty()) req.set_header("Authorization", "Bearer " + request.token);
    if (!request.body.empty()) {
        req.body = request.body;
        req.set_header("Content-Type", "application/json");
    }
    bool tooLarge = false;
    req.response_handler = [&](const httplib::Response& r) {
        // A declared length over the cap is refused before a byte of it is read.
        if (r.has_header("Content-Length") &&
            r.get_header_value<uint64_t>("Content-Length") > ServicesApi::kMaxAnswerBytes)
            tooLarge = true;
        return !tooLarge;
    };
    req.content_receiver = [&](const char* data, size_t n, uint64_t, uint64_t) {
        if (out.body.size() + n > ServicesApi::kMaxAnswerBytes) {
            tooLarge = true;
            return false;
        }
        out.body.append(data, n);
        return true;
    };
    {
        std::lock_guard lock(mutex);
        deadline = SteadyClock::now() + std::chrono::milliseconds(totalMs);
        expired = false;
    }
    wake.notify_all();
    httplib::Result r{nullptr, httplib::Error::Unknown};
    std::string thrown;
    try {
        r = client.send(req);
    } catch (const std::exception& e) {
        thrown = e.what();
    }
    bool late = false;
    {
        std::lock_guard lock(mutex);
        deadline.reset();
        late = expired;
    }
    if (r) {
        out.status = r->status;
    } else if (tooLarge) {
        out.tooLarge = true;
        out.error = fmt::format("over {} bytes", ServicesApi::kMaxAnswerBytes);
    } else if (cancelled) {
        out.error = "cancelled";
    } else if (late) {
        out.error = fmt::format("no whole answer within {} ms", totalMs);
    } else {
        out.error = thrown.empty() ? httplib::to_string(r.error()) : thrown;
    }
    if (!r) out.body.clear();
    return out;
}

}  // namespace platform
