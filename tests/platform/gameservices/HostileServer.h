#pragma once
// A server on loopback standing where anything on the network path could: it hands requests on to
// the real tumbrelix-services behind it and answers those a rule matches itself, as badly as the
// rule says (a misshapen body, a huge or endless one, one trickled a byte at a time).
#include <httplib.h>

#include <atomic>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace services::test {

class HostileServer {
  public:
    struct Rule {
        std::string method;  // "GET", "POST", "PATCH"
        std::string path;    // a regular expression matching the whole path (no query)
        int status = 200;
        std::string body;  // sent first, as it is
        // Sent after `body`, one byte at a time with this gap, for ever (until the client goes).
        int trickleMs = 0;
        // Sent after `body`, in 64 KiB chunks as fast as they go, for ever; with a declared
        // length when `declaredLength` is set, else chunked.
        bool endless = false;
        size_t declaredLength = 0;
    };

    // `upstreamPort`: the real server behind (0: none; unmatched requests get 502).
    explicit HostileServer(int upstreamPort = 0);
    ~HostileServer();
    HostileServer(const HostileServer&) = delete;
    HostileServer& operator=(const HostileServer&) = delete;

    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // The rules in force from now on, in place of the ones before.
    void answer(std::vector<Rule> rules);
    // Requests a rule answered so far.
    int answered() const { return answered_; }

  private:
    void handle(const httplib::Request& req, httplib::Response& res);
    void serve(const Rule& rule, httplib::Response& res);

    int upstreamPort_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<Rule> rules_;
    std::atomic<int> answered_{0};
    std::atomic<bool> stopping_{false};
};

}  // namespace services::test
