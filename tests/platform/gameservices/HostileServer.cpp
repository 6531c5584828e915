/*
 * Answers HTTP requests on loopback, choosing for each between a rule's bad answer and that of the
 * upstream server. GET, POST and PATCH go to handle(), which tries the rules in order, hands the
 * first match to serve() and otherwise forwards the request and relays what comes back. A test may
 * swap the rules with answer() while requests are being served, so both sides take mutex_ before
 * touching them. stopping_ is how the destructor ends streams that would otherwise last as long as
 * the client stays.
 */
#include "tests/platform/gameservices/HostileServer.h"

#include <algorithm>
#include <chrono>

namespace services::test {

HostileServer::HostileServer(int upstreamPort) : upstreamPort_(upstreamPort) {
    auto h = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
    server_.Get(".*", h);
    server_.Post(".*", h);
    server_.Patch(".*", h);
    // One request per connection: stopping would otherwise wait for the client's idle keep-alive.
    server_.set_keep_alive_max_count(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

HostileServer::~HostileServer() {
    // Set before stop(): a provider still trickling sees it at its next call and gives up, so
    // join() need not wait for the client to leave.
    stopping_ = true;
    server_.stop();
    thread_.join();
}

void HostileServer::answer(std::vector<Rule> rules) {
    std::lock_guard lock(mutex_);
    rules_ = std::move(rules);
}

void HostileServer::handle(const httplib::Request& req, httplib::Response& res) {
    {
        std::lock_guard lock(mutex_);
        for (const Rule& r : rules_) {
            if (r.method == req.method && std::regex_match(req.path, std::regex(r.path))) {
                ++answered_;
                // This only installs the answer's source. The slow streaming runs once the lock is
                // gone, on a copy of the rule, so answer() can replace the rules meanwhile.
                serve(r, res);
                return;
            }
        }
    }
    if (upstreamPort_ == 0) {
        res.status = 502;
        return;
    }
    httplib::Client up("127.0.0.1", upstreamPort_);
    httplib::Headers headers;
    for (const char* h : {"Authorization"})
        if (req.has_header(h)) headers.emplace(h, req.get_header_value(h));
    httplib::Request fwd;
    fwd.method = req.method;
    // The target still has the query and the escapes, which the path matched against the rules has
    // lost.
    fwd.path = req.target;
    fwd.headers = headers;
    fwd.body = req.body;
    if (!req.body.empty()) fwd.set_header("Content-Type", "application/json");
    auto r = up.send(fwd);
    if (!r) {
        res.status = 502;
        return;
    }
    res.status = r->status;
    res.set_content(r->body, "application/json");
}

void HostileServer::serve(const Rule& rule, httplib::Response& res) {
    res.status = rule.status;
    if (rule.trickleMs == 0 && !rule.endless) {
        res.set_content(rule.body, "application/json");
        return;
    }
    // `room`: how much more the declared length takes.
    auto provide = [this, rule](size_t offset, size_t room, httplib::DataSink& sink) {
        if (offset < rule.body.size())
            return sink.write(rule.body.data() + offset, std::min(room, rule.body.size() - offset));
        if (stopping_) return false;
        if (rule.trickleMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(rule.trickleMs));
            return sink.write(" ", 1);
        }
        static const std::string chunk(64 * 1024, ' ');
        // After a 12-byte body with 300,000,000 declared, room is 299,999,988 and a whole chunk of
        // 65,536 bytes goes out; the last one is cut to fit the declared length.
        return sink.write(chunk.data(), std::min(room, chunk.size()));
    };
    if (rule.declaredLength > 0)
        res.set_content_provider(rule.declaredLength, "application/json",
                                 [provide](size_t offset, size_t room, httplib::DataSink& sink) {
                                     return provide(offset, room, sink);
                                 });
    else
        res.set_chunked_content_provider("application/json",
                                         [provide](size_t offset, httplib::DataSink& sink) {
                                             return provide(offset, std::string::npos, sink);
                                         });
}

}  // namespace services::test
