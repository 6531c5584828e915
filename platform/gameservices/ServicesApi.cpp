#include "platform/gameservices/ServicesApi.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "platform/gameservices/AnswerFields.h"

namespace platform {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {
struct Address {
    std::string host;
    int port = 80;
};

std::optional<Address> parseAddress(const std::string& url, std::string& why) {
    constexpr std::string_view kScheme = "http://";
    if (url.compare(0, kScheme.size(), kScheme) != 0) {
        why = "it does not start with http://";
        return std::nullopt;
    }
    std::string rest = url.substr(kScheme.size());
    rest = rest.substr(0, rest.find_first_of("/?#"));
    Address a;
    size_t colon = rest.rfind(':');
    if (colon != std::string::npos && rest.find(']', colon) == std::string::npos) {
        const std::string port = rest.substr(colon + 1);
        rest.resize(colon);
        if (port.empty() || port.size() > 5 ||
            !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c) != 0; }) ||
            std::stoi(port) < 1 || std::stoi(port) > 65535) {
            why = "its port is not a number from 1 to 65535";
            return std::nullopt;
        }
        a.port = std::stoi(port);
    }
    // A name or an IPv4 address, or an IPv6 address in brackets: a name in another script reaches
    // the resolver only as punycode.
    const bool v6 = rest.size() > 2 && rest.front() == '[' && rest.back() == ']';
    if (v6) rest = rest.substr(1, rest.size() - 2);
    const auto hostChar = [v6](unsigned char c) {
        return std::isalnum(c) != 0 || c == '.' || (!v6 && c == '-') || (v6 && c == ':');
    };
    if (rest.empty() || !std::all_of(rest.begin(), rest.end(), hostChar)) {
        why = "it names no host";
        return std::nullopt;
    }
    a.host = rest;
    return a;
}

// What came back from one request, before it is read.
struct Exchange {
    int status = 0;
    std::string body;
    std::string error;
};

Exchange unusable() {
    return {0, {}, "not a usable address"};
}
}  // namespace

bool ServicesApi::usableAddress(const std::string& url, std::string& why) {
    return parseAddress(url, why).has_value();
}

// The client, and a watchdog that cuts off the request under way at its deadline: httplib's
// read time-out starts again with every byte, so it alone never ends a trickled answer.
struct ServicesApi::Impl {
    Impl(const Address& a, Timeouts t) : client(a.host, a.port), totalMs(t.totalMs) {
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
            if (cancelled || Clock::now() >= *deadline) {
                expired = true;
                deadline.reset();
                // Under the lock, so only the request armed now can be cut.
                client.stop();
                continue;
            }
            // Woken by cancel() without the lock, which the stop above may hold a while: look again soon.
            wake.wait_until(lock, std::min(*deadline, Clock::now() + std::chrono::milliseconds(50)));
        }
    }

    Exchange send(httplib::Request req, const std::string& what);

    httplib::Client client;
    const int totalMs;
    std::mutex mutex;
    std::condition_variable wake;
    std::optional<Clock::time_point> deadline;
    bool expired = false;
    bool closing = false;
    std::atomic<bool> cancelled{false};
    std::thread watchdog;
};

namespace {
httplib::Request request(const char* method, std::string path, const std::string& token = {},
                         const Json& body = nullptr) {
    httplib::Request req;
    req.method = method;
    req.path = std::move(path);
    if (!token.empty()) req.set_header("Authorization", "Bearer " + token);
    if (!body.is_null()) {
        req.body = body.dump();
        req.set_header("Content-Type", "application/json");
    }
    return req;
}

// A request and the path it went to, for messages (no query, no token).
std::string describe(const httplib::Request& req) {
    return req.method + " " + req.path.substr(0, req.path.find('?'));
}

void logMisfit(const std::string& what, const std::string& misfit) {
    engine::log::error(
        "game services: the answer to {} does not fit: {}; going on as if the server were away", what,
        misfit);
}
}  // namespace

ServicesApi::ServicesApi(const std::string& baseUrl, Timeouts timeouts) {
    std::string why;
    if (auto a = parseAddress(baseUrl, why)) impl_ = std::make_unique<Impl>(*a, timeouts);
}

ServicesApi::~ServicesApi() = default;

void ServicesApi::cancel() {
    if (!impl_) return;
    impl_->cancelled = true;
    impl_->wake.notify_all();
}

// One request, whole or not at all: within the deadline and the size cap.
Exchange ServicesApi::Impl::send(httplib::Request req, const std::string& what) {
    Impl* impl = this;
    Exchange out;
    if (impl->cancelled) {
        out.error = "cancelled";
        return out;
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
        std::lock_guard lock(impl->mutex);
        impl->deadline = Clock::now() + std::chrono::milliseconds(impl->totalMs);
        impl->expired = false;
    }
    impl->wake.notify_all();
    httplib::Result r{nullptr, httplib::Error::Unknown};
    std::string thrown;
    try {
        r = impl->client.send(req);
    } catch (const std::exception& e) {
        thrown = e.what();
    }
    bool late = false;
    {
        std::lock_guard lock(impl->mutex);
        impl->deadline.reset();
        late = impl->expired;
    }
    if (r) {
        out.status = r->status;
    } else if (tooLarge) {
        out.error = fmt::format("over {} bytes", ServicesApi::kMaxAnswerBytes);
        logMisfit(what, "it is " + out.error);
    } else if (impl->cancelled) {
        out.error = "cancelled";
    } else if (late) {
        out.error = fmt::format("no whole answer within {} ms", impl->totalMs);
    } else {
        out.error = thrown.empty() ? httplib::to_string(r.error()) : thrown;
    }
    if (!r) out.body.clear();
    return out;
}

// What every answer shares: the status, JSON within the nesting cap, an object where the request
// succeeded, and a string `error` where it did not. `body` is the parsed answer when it fits.
namespace {
ServicesApi::Reply common(const Exchange& x, const std::string& what, Json& body) {
    ServicesApi::Reply out;
    if (x.status == 0) {
        out.error = x.error;
        return out;
    }
    std::string misfit;
    if (!nestedWithin(x.body, ServicesApi::kMaxAnswerDepth)) {
        misfit = fmt::format("it is nested deeper than {} levels", ServicesApi::kMaxAnswerDepth);
    } else {
        body = Json::parse(x.body, nullptr, false);
        const bool success = x.status >= 200 && x.status < 300;
        if (body.is_discarded()) {
            body = nullptr;
            // An error page of a proxy on the way is still an answer: its status says enough.
            if (success) misfit = "it is not JSON";
        } else if (success && !body.is_object()) {
            misfit = std::string("it is ") + body.type_name() + ", not an object";
        } else if (!success && body.is_object()) {
            AnswerFields f;
            out.error = f.optionalText(body, "", "error").value_or("");
            misfit = f.misfit();
        }
    }
    if (!misfit.empty()) {
        logMisfit(what, misfit);
        return {0, "a misfit answer"};
    }
    out.status = x.status;
    return out;
}

// A reply of a request with fields of its own, from what every answer shares.
template <class R>
R extended(const ServicesApi::Reply& shared) {
    R out;
    static_cast<ServicesApi::Reply&>(out) = shared;
    return out;
}

// Ends a reply whose fields were read: a misfit among them makes it not reached.
template <class R>
R checked(R reply, const AnswerFields& f, const std::string& what) {
    if (f.fits()) return reply;
    logMisfit(what, f.misfit());
    R none;
    none.error = "a misfit answer";
    return none;
}

bool hexDigits(const std::string& s, size_t n) {
    return s.size() == n && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

BoardEntry entryOf(AnswerFields& f, const Json& e, const std::string& where) {
    BoardEntry out;
    out.rank = f.whole(e, where, "rank");
    out.playerId = f.text(e, where, "playerId");
    out.name = f.text(e, where, "name");
    out.score = f.whole(e, where, "score");
    return out;
}
}  // namespace

ServicesApi::SignUpReply ServicesApi::signUp(const std::string& name) {
    auto req = request("POST", "/v1/players", {}, Json{{"name", name}});
    const std::string what = describe(req);
    Json body;
    auto out =
        extended<SignUpReply>(common(impl_ ? impl_->send(std::move(req), what) : unusable(), what, body));
    if (!out.ok()) return out;
    AnswerFields f;
    out.playerId = f.text(body, "", "playerId");
    if (f.fits() && !hexDigits(out.playerId, 32)) f.refuse("", "playerId", "is not 32 lowercase hex digits");
    out.token = f.text(body, "", "token");
    if (f.fits() && !hexDigits(out.token, 64)) f.refuse("", "token", "is not 64 lowercase hex digits");
    return checked(out, f, what);
}

ServicesApi::PlayerReply ServicesApi::player(const std::string& playerId) {
    auto req = request("GET", "/v1/players/" + encodeSegment(playerId));
    const std::string what = describe(req);
    Json body;
    auto out =
        extended<PlayerReply>(common(impl_ ? impl_->send(std::move(req), what) : unusable(), what, body));
    if (!out.ok()) return out;
    AnswerFields f;
    out.name = f.text(body, "", "name");
    return checked(out, f, what);
}

ServicesApi::Reply ServicesApi::rename(const std::string& playerId, const std::string& token,
                                       const std::string& name) {
    auto req = request("PATCH", "/v1/players/" + encodeSegment(playerId), token, Json{{"name", name}});
    const std::string what = describe(req);
    Json body;
    return common(impl_ ? impl_->send(std::move(req), what) : unusable(), what, body);
}

ServicesApi::Reply ServicesApi::postScore(const std::string& board, const std::string& playerId,
                                          const std::string& token, int64_t score) {
    auto req = request("POST", "/v1/boards/" + encodeSegment(board) + "/scores", token,
                       Json{{"playerId", playerId}, {"score", score}});
    const std::string what = describe(req);
    Json body;
    return common(impl_ ? impl_->send(std::move(req), what) : unusable(), what, body);
}

ServicesApi::TopReply ServicesApi::top(const std::string& board, int limit) {
    auto req = request("GET", fmt::format("/v1/boards/{}/top?limit={}", encodeSegment(board), limit));
    const std::string what = describe(req);
    Json body;
    auto out = extended<TopReply>(common(impl_ ? impl_->send(std::move(req), what) : unusable(), what, body));
    if (!out.ok()) return out;
    AnswerFields f;
    if (const Json* entries = f.array(body, "", "entries")) {
        for (size_t i = 0; i < entries->size() && f.fits(); ++i)
            out.entries.push_back(entryOf(f, (*entries)[i], fmt::format("entries[{}]", i)));
    }
    return checked(out, f, what);
}

ServicesApi::StandingReply ServicesApi::standing(const std::string& board, const std::string& playerId,
                                                 int neighbours) {
    auto req = request("GET", fmt::format("/v1/boards/{}/players/{}?neighbours={}", encodeSegment(board),
                                          encodeSegment(playerId), neighbours));
    const std::string what = describe(req);
    Json body;
    auto out =
        extended<StandingReply>(common(impl_ ? impl_->send(std::move(req), what) : unusable(), what, body));
    if (!out.ok()) return out;
    AnswerFields f;
    if (const Json* p = f.objectOrNull(body, "", "player")) out.player = entryOf(f, *p, "player");
    return checked(out, f, what);
}

}  // namespace platform
