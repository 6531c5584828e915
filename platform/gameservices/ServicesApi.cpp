/*
 * Turns calls to the game-services server into HTTP requests and their answers into typed replies.
 * Each call hands a request and a read function to exchange; common checks what answers share, the
 * read function takes its own fields through AnswerFields, and checked turns a misfit among them
 * into a reply that counts as not reached. Callers therefore handle a broken answer like an absent
 * server. Without a usable address there is no transport, and `then` runs before the call returns.
 */
#include "platform/gameservices/ServicesApi.h"

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "platform/gameservices/AnswerFields.h"

namespace platform {

using Json = nlohmann::json;
using Exchange = ServicesTransport::Exchange;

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
    // A path, query or fragment in the address is dropped: the request paths below start at the
    // root.
    rest = rest.substr(0, rest.find_first_of("/?#"));
    Address a;
    size_t colon = rest.rfind(':');
    // A colon with a bracket after it belongs to an IPv6 address: in "[::1]" the last colon starts
    // no port, and the default stays.
    if (colon != std::string::npos && rest.find(']', colon) == std::string::npos) {
        const std::string port = rest.substr(colon + 1);
        rest.resize(colon);
        // The order matters: std::stoi is reached only with one to five digits, so it can neither
        // throw nor overflow.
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
    // The transport gets the host without its brackets. An empty pair "[]" is too short to count
    // as IPv6 and fails on its brackets below.
    if (v6) rest = rest.substr(1, rest.size() - 2);
    // A colon is allowed only in an IPv6 address, so "a:b:80", cut to "a:b", is refused.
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

// Takes the place of a transport's answer, so that the read functions need no case of their own
// for a missing address.
Exchange unusable() {
    Exchange x;
    x.error = "not a usable address";
    return x;
}
}  // namespace

// Uses the same parser as the constructor, so an address accepted here is one that gets a
// transport.
bool ServicesApi::usableAddress(const std::string& url, std::string& why) {
    return parseAddress(url, why).has_value();
}

namespace {
ServicesTransport::Request request(const char* method, std::string path, const std::string& token = {},
                                   const Json& body = nullptr) {
    // A null body is sent as empty text, not as "null". nlohmann's dump throws on strings that are
    // not UTF-8, so a name has to be valid by the time it gets here.
    return {method, std::move(path), token, body.is_null() ? std::string() : body.dump()};
}

// A request and the path it went to, for messages (no query, no token).
std::string describe(const ServicesTransport::Request& req) {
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
    // With an unusable address transport_ stays null and the reason is dropped; callers who want
    // it ask usableAddress. cancel and exchange both test for null.
    if (auto a = parseAddress(baseUrl, why))
        transport_ = std::make_unique<ServicesTransport>(a->host, a->port, timeouts);
}

ServicesApi::~ServicesApi() = default;

void ServicesApi::cancel() {
    if (transport_) transport_->cancel();
}

// What every answer shares: the status, JSON within the nesting cap, an object where the request
// succeeded, and a string `error` where it did not. `body` is the parsed answer when it fits.
namespace {
ServicesApi::Reply common(const Exchange& x, const std::string& what, Json& body) {
    ServicesApi::Reply out;
    // No answer to read. Only an oversized one is logged as a misfit; other failures just pass
    // their error on to the caller.
    if (x.status == 0) {
        if (x.tooLarge) logMisfit(what, "it is " + x.error);
        out.error = x.error;
        return out;
    }
    std::string misfit;
    // Checked on the raw text, before the parser builds anything from it.
    if (!nestedWithin(x.body, ServicesApi::kMaxAnswerDepth)) {
        misfit = fmt::format("it is nested deeper than {} levels", ServicesApi::kMaxAnswerDepth);
    } else {
        // The false turns exceptions off: text that is not JSON gives a discarded value, which is
        // replaced by null below so that it does not reach the caller.
        body = Json::parse(x.body, nullptr, false);
        const bool success = x.status >= 200 && x.status < 300;
        if (body.is_discarded()) {
            body = nullptr;
            // An error page of a proxy on the way is still an answer: its status says enough.
            if (success) misfit = "it is not JSON";
        } else if (success && !body.is_object()) {
            misfit = std::string("it is ") + body.type_name() + ", not an object";
        } else if (!success && body.is_object()) {
            // A failure may explain itself: status 409 with {"error":"taken"} gives a reply with
            // that status and text. A 502 with an HTML page keeps its status and has no text,
            // while the same page with a 200 is a misfit.
            AnswerFields f;
            out.error = f.optionalText(body, "", "error").value_or("");
            misfit = f.misfit();
        }
    }
    if (!misfit.empty()) {
        logMisfit(what, misfit);
        // The real status is dropped on purpose: a 200 that cannot be read must not pass for a
        // success.
        return {0, "a misfit answer"};
    }
    out.status = x.status;
    return out;
}

// A reply of a request with fields of its own, from what every answer shares.
template <class R>
R extended(const ServicesApi::Reply& shared) {
    // Only the shared part is filled; the fields of R keep their defaults until the read function
    // sets them.
    R out;
    static_cast<ServicesApi::Reply&>(out) = shared;
    return out;
}

// Ends a reply whose fields were read: a misfit among them makes it not reached.
template <class R>
R checked(R reply, const AnswerFields& f, const std::string& what) {
    if (f.fits()) return reply;
    logMisfit(what, f.misfit());
    // A fresh reply, so that fields read before the misfit do not reach the caller.
    R none;
    none.error = "a misfit answer";
    return none;
}

// The same digits and lengths packHex takes, so an account that passes here can be stored by
// account::save.
bool hexDigits(const std::string& s, size_t n) {
    return s.size() == n && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// Sends one request (or, without a usable address, answers it "not reached"); `read` makes the
// reply `then` hears of its exchange.
template <class R, class Read>
void exchange(ServicesTransport* transport, const ServicesTransport::Request& req, Read read,
              ServicesApi::Then<R> then) {
    // Described up front, because the callback outlives `req` and needs the text for its messages.
    std::string what = describe(req);
    if (!transport) {
        // Here `then` runs inside the call, so a caller must have its own state in order before
        // making a request.
        then(read(unusable(), what));
        return;
    }
    transport->send(req, [read = std::move(read), what = std::move(what),
                          then = std::move(then)](const Exchange& x) { then(read(x, what)); });
}

// A misfit is noted in `f`, not returned: the entry counts only once checked has passed `f`.
// `where` names the place for the message, such as entries[3].
BoardEntry entryOf(AnswerFields& f, const Json& e, const std::string& where) {
    BoardEntry out;
    out.rank = f.whole(e, where, "rank");
    out.playerId = f.text(e, where, "playerId");
    out.name = f.text(e, where, "name");
    out.score = f.whole(e, where, "score");
    return out;
}
}  // namespace

void ServicesApi::signUp(const std::string& name, Then<SignUpReply> then) {
    auto read = [](const Exchange& x, const std::string& what) {
        Json body;
        auto out = extended<SignUpReply>(common(x, what, body));
        if (!out.ok()) return out;
        AnswerFields f;
        out.playerId = f.text(body, "", "playerId");
        // The digits are looked at only while the fields fit, so the misfit reported is the first
        // one found and not a consequence of it.
        if (f.fits() && !hexDigits(out.playerId, 32))
            f.refuse("", "playerId", "is not 32 lowercase hex digits");
        out.token = f.text(body, "", "token");
        if (f.fits() && !hexDigits(out.token, 64)) f.refuse("", "token", "is not 64 lowercase hex digits");
        return checked(out, f, what);
    };
    exchange<SignUpReply>(transport_.get(), request("POST", "/v1/players", {}, Json{{"name", name}}), read,
                          std::move(then));
}

void ServicesApi::player(const std::string& playerId, Then<PlayerReply> then) {
    auto read = [](const Exchange& x, const std::string& what) {
        Json body;
        auto out = extended<PlayerReply>(common(x, what, body));
        if (!out.ok()) return out;
        AnswerFields f;
        out.name = f.text(body, "", "name");
        return checked(out, f, what);
    };
    exchange<PlayerReply>(transport_.get(), request("GET", "/v1/players/" + encodeSegment(playerId)), read,
                          std::move(then));
}

namespace {
// For requests where only the outcome matters. common still asks for a JSON object on success, so
// a 200 with an empty body counts as a misfit.
ServicesApi::Reply readPlain(const Exchange& x, const std::string& what) {
    Json body;
    return common(x, what, body);
}
}  // namespace

// The token goes with the request apart from path and body, so describe cannot put it in a log
// message.
void ServicesApi::rename(const std::string& playerId, const std::string& token, const std::string& name,
                         Then<Reply> then) {
    exchange<Reply>(transport_.get(),
                    request("PATCH", "/v1/players/" + encodeSegment(playerId), token, Json{{"name", name}}),
                    readPlain, std::move(then));
}

void ServicesApi::postScore(const std::string& board, const std::string& playerId, const std::string& token,
                            int64_t score, Then<Reply> then) {
    // The board name is encoded because it may hold spaces or slashes: "Top Score" gives
    // /v1/boards/Top%20Score/scores. The player id travels in the body here, not in the path.
    exchange<Reply>(transport_.get(),
                    request("POST", "/v1/boards/" + encodeSegment(board) + "/scores", token,
                            Json{{"playerId", playerId}, {"score", score}}),
                    readPlain, std::move(then));
}

void ServicesApi::top(const std::string& board, int limit, Then<TopReply> then) {
    auto read = [](const Exchange& x, const std::string& what) {
        Json body;
        auto out = extended<TopReply>(common(x, what, body));
        if (!out.ok()) return out;
        AnswerFields f;
        if (const Json* entries = f.array(body, "", "entries")) {
            // Stops at the first entry that does not fit, since checked then discards the whole
            // list.
            for (size_t i = 0; i < entries->size() && f.fits(); ++i)
                out.entries.push_back(entryOf(f, (*entries)[i], fmt::format("entries[{}]", i)));
        }
        return checked(out, f, what);
    };
    // The limit sits in the query, which describe cuts off, so messages name only the board's
    // path.
    exchange<TopReply>(transport_.get(),
                       request("GET", fmt::format("/v1/boards/{}/top?limit={}", encodeSegment(board), limit)),
                       read, std::move(then));
}

void ServicesApi::standing(const std::string& board, const std::string& playerId, int neighbours,
                           Then<StandingReply> then) {
    auto read = [](const Exchange& x, const std::string& what) {
        Json body;
        auto out = extended<StandingReply>(common(x, what, body));
        if (!out.ok()) return out;
        AnswerFields f;
        // Without a player object out.player stays unset, which is how a player with no place on
        // the board differs from a failed request. Nothing else in the answer is read.
        if (const Json* p = f.objectOrNull(body, "", "player")) out.player = entryOf(f, *p, "player");
        return checked(out, f, what);
    };
    exchange<StandingReply>(
        transport_.get(),
        request("GET", fmt::format("/v1/boards/{}/players/{}?neighbours={}", encodeSegment(board),
                                   encodeSegment(playerId), neighbours)),
        read, std::move(then));
}

}  // namespace platform
