/*
 * Turns a parsed HTTP request into a JSON reply. A fixed table pairs path patterns and methods
 * with handlers; the chosen handler checks its input, asks the store, and maps the outcome to a
 * status. The checking helpers write the error reply themselves and hand back nothing, so a
 * handler that gets nothing must return at once without touching the response. The order of checks
 * in a handler decides which fault a client hears of first and whether a faulty request costs it
 * rate allowance. Cross-origin headers go on last, over whatever reply was made.
 */
#include "services/Routes.h"

#include "services/Tokens.h"
#include "services/Validation.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace services {

namespace {

using nlohmann::json;

// Replacing bad bytes matters here: under the json library's default, dump throws on a string that
// is not valid UTF-8, and messages can carry text taken from the request path.
void sendJson(Response& res, int status, const json& body) {
    res.status = status;
    res.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
}

// 503 either way, as both pass: a Redis that cannot be reached, and one that refuses (a write it
// cannot take), each told apart by its code and saying why.
template <class T>
void unavailable(Response& res, const Stored<T>& failed) {
    res.setHeader("Retry-After", "1");
    // Callers must have dealt with Ok and NotFound first: whatever is not Refused is reported as
    // an unreachable store.
    if (failed.outcome == Outcome::Refused)
        return sendError(res, 503, "storage_refused",
                         "the leaderboard store refused the request: " + failed.reason + "; try again later");
    sendError(res, 503, "storage_unavailable",
              "the leaderboard store is unavailable: " + failed.reason + "; try again later");
}

// An unknown name is echoed only in part: the reply stays small whatever the path held.
std::string shortened(const std::string& text) {
    constexpr std::size_t most = 64;
    if (text.size() <= most) return text;
    std::size_t cut = most;
    // UTF-8 continuation bytes have the form 10xxxxxx. If a two-byte character starts at byte 63,
    // text[64] is its second byte, so the cut moves back to 63 and the character is dropped whole.
    // The index is in range because the text is longer than 64 bytes here.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;  // not inside a character
    return text.substr(0, cut) + "...";
}

using Handler = void (Routes::*)(const Request&, Response&);

struct Endpoint {
    // These are views, so the text behind them must outlive the table; the rows are built from
    // string literals, which do.
    std::vector<std::string_view> pattern;  // "*": any one segment, passed on as a parameter
    std::string_view method;
    Handler handler;
};

// Fills params from left to right: v1/boards/daily/players/7 against the standing pattern gives
// {"daily", "7"}. After a false result params may hold leftovers of a partial match, so read it
// only after true.
bool matches(const std::vector<std::string_view>& pattern, const std::vector<std::string>& segments,
             std::vector<std::string>& params) {
    if (pattern.size() != segments.size()) return false;
    params.clear();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == "*") {
            // An empty segment fits no wildcard, so no handler is given an empty board name or
            // player id.
            if (segments[i].empty()) return false;
            params.push_back(segments[i]);
        } else if (pattern[i] != segments[i]) {
            return false;
        }
    }
    return true;
}

// The board answers are written straight as text: building them as json values cost more than the
// Redis exchange behind them. The keys come in the order json objects keep them (sorted), so the
// text is the same as a json value's dump.
void appendString(std::string& out, std::string_view text) {
    // Plain ASCII needs no escape; anything else (quotes, controls, any other script, bytes that are
    // no UTF-8) is written by the json library, with its escapes and replacements.
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        // These are the characters JSON lets stand unescaped within ASCII; 0x7F is among them, and
        // the json library writes it as it is too.
        return byte >= 0x20 && byte < 0x80 && c != '"' && c != '\\';
    });
    if (!plain) {
        out += json(text).dump(-1, ' ', false, json::error_handler_t::replace);
        return;
    }
    out += '"';
    out += text;
    out += '"';
}

void appendInteger(std::string& out, std::int64_t value) {
    // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
    // room and its error code needs no look. It writes no terminating zero, hence the append by
    // range.
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    out.append(digits, end);
}

// A new field has to go in at its alphabetical place, or the text stops matching what a json value
// would dump.
void appendEntry(std::string& out, const Entry& entry) {
    out += "{\"name\":";
    appendString(out, entry.name);
    out += ",\"playerId\":";
    appendString(out, entry.playerId);
    out += ",\"rank\":";
    appendInteger(out, entry.rank);
    out += ",\"score\":";
    appendInteger(out, entry.score);
    out += '}';
}

void appendEntries(std::string& out, const std::vector<Entry>& entries) {
    out += '[';
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) out += ',';
        appendEntry(out, entries[i]);
    }
    out += ']';
}

void unauthorized(Response& res, std::string_view message) {
    // HTTP requires a 401 to name the scheme the client should use.
    res.setHeader("WWW-Authenticate", "Bearer");
    sendError(res, 401, "unauthorized", message);
}

void rateLimited(Response& res, double retryAfterSeconds) {
    // Rounded up so that a client which waits as told is not early: 2.3 becomes 3, and 0.2 or 0
    // becomes 1. The header gets a whole number, while the body holds the same value as a double
    // and shows it as 3.0.
    const auto seconds = std::max(1.0, std::ceil(retryAfterSeconds));
    res.setHeader("Retry-After", std::to_string(static_cast<long long>(seconds)));
    sendJson(res, 429,
             {{"error", "rate_limited"},
              {"message", "too many requests; try again after Retry-After seconds"},
              {"retryAfterSeconds", seconds}});
}

}  // namespace

void Routes::handle(Request& req, Response& res) {
    route(req, res);
    // Done after route, whichever way it returned, so that error replies get the same treatment as
    // successful ones.
    crossOrigin_.addHeaders(req, res);
}

void Routes::route(Request& req, Response& res) {
    // Built once, on the first request, and shared by all threads after that; the language makes
    // this initialisation thread-safe. Member pointers carry no object, so the table does not
    // depend on which Routes is running.
    static const std::vector<Endpoint> endpoints = {
        {{"v1", "health"}, "GET", &Routes::health},
        {{"v1", "players"}, "POST", &Routes::signUp},
        {{"v1", "players", "*"}, "GET", &Routes::showPlayer},
        {{"v1", "players", "*"}, "PATCH", &Routes::renamePlayer},
        {{"v1", "boards", "*", "scores"}, "POST", &Routes::postScore},
        {{"v1", "boards", "*", "top"}, "GET", &Routes::showTop},
        {{"v1", "boards", "*", "players", "*"}, "GET", &Routes::showStanding},
    };
    std::string allowed;
    std::vector<std::string> params;
    for (const Endpoint& endpoint : endpoints) {
        // The search goes on after a path that fits with another method, since one path can have
        // several rows, as GET and PATCH on a player do.
        if (!matches(endpoint.pattern, req.segments, params)) continue;
        if (endpoint.method == req.method) {
            req.params = std::move(params);
            return (this->*endpoint.handler)(req, res);
        }
        if (!allowed.empty()) allowed += ", ";
        allowed += endpoint.method;
        // DELETE on v1/players/x passes both player rows and ends with "GET, HEAD, PATCH", which
        // serves the preflight, the Allow header and the 405 message.
        if (endpoint.method == "GET") allowed += ", HEAD";
    }
    if (allowed.empty()) return sendError(res, 404, "not_found", "no such endpoint");
    // Reached only when the path exists but no row takes the method. A true result means the reply
    // is already written.
    if (crossOrigin_.answerPreflight(req, allowed, res)) return;
    res.setHeader("Allow", allowed);
    sendError(res, 405, "method_not_allowed", "this endpoint takes " + allowed);
}

void Routes::health(const Request& req, Response& res) {
    auto reached = store_.ping();
    if (reached.outcome != Outcome::Ok) return unavailable(res, reached);
    // A server in front of a read-only replica serves reads only: its check asks for=reads.
    if (req.queryValue("for") != "reads") {
        auto writes = store_.writable();
        // A store that is loading, busy or out of reach gets the general reply. One that answered
        // the ping but refuses the probe, for lack of memory for example, is reported as read_only
        // with the reason.
        if (writes.outcome == Outcome::Unavailable) return unavailable(res, writes);
        if (writes.outcome != Outcome::Ok) {
            res.setHeader("Retry-After", "1");
            return sendJson(res, 503,
                            {{"status", "read_only"},
                             {"error", "storage_refused"},
                             {"message", "the leaderboard store cannot take writes: " + writes.reason}});
        }
    }
    sendJson(res, 200, {{"status", "ok"}});
}

// Gives the id of the player the token belongs to. Nothing means the reply is already written: 401
// for a missing, malformed or unknown token, 503 when the store could not say.
std::optional<std::string> Routes::authenticate(const Request& req, Response& res) {
    auto refuse = [&](std::string_view message) {
        unauthorized(res, message);
        return std::nullopt;
    };
    if (!req.authorization) return refuse("an Authorization: Bearer <token> header is needed");
    auto token = bearerToken(*req.authorization);
    if (!token) return refuse("the Authorization header holds no bearer token of 64 hex digits");
    auto player = store_.playerOfToken(hashToken(*token));
    // A store failure must not come out as a 401, or a client could throw away a token that still
    // works.
    if (player.outcome != Outcome::Ok && player.outcome != Outcome::NotFound) {
        unavailable(res, player);
        return std::nullopt;
    }
    if (player.outcome == Outcome::NotFound) return refuse("the bearer token belongs to no player");
    return std::move(player.value);
}

std::optional<std::string> Routes::knownBoard(const std::string& name, Response& res) {
    // Board names come from the settings alone, so a made-up name in a path ends here and no Redis
    // key is formed from it.
    if (std::find(settings_.boards.begin(), settings_.boards.end(), name) == settings_.boards.end()) {
        sendError(res, 404, "unknown_board", "there is no leaderboard named \"" + shortened(name) + "\"");
        return std::nullopt;
    }
    return name;
}

std::optional<json> Routes::jsonObject(const Request& req, Response& res) {
    // With exceptions turned off, bad JSON yields a discarded value instead of a throw. Valid JSON
    // of another kind, such as [] or 5, is refused by the same test.
    json body = json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
        sendError(res, 400, "malformed_body", "the request body must be a JSON object");
        return std::nullopt;
    }
    return body;
}

// Call it once per request and after the checks that should cost nothing. When the limiter cannot
// reach a decision the request is turned away with 503, not let through.
bool Routes::withinRate(const std::string& key, const BucketRule& rule, Response& res) {
    auto decision = limiter_.take(key, rule);
    if (decision.outcome != Outcome::Ok) {
        unavailable(res, decision);
        return false;
    }
    if (decision.value.allowed) return true;
    rateLimited(res, decision.value.retryAfterSeconds);
    return false;
}

void Routes::signUp(const Request& req, Response& res) {
    auto body = jsonObject(req, res);
    if (!body) return;
    auto nameField = body->find("name");
    if (nameField == body->end() || !nameField->is_string())
        return sendError(res, 400, "invalid_name", "name: a text is expected");
    auto name = checkName(nameField->get_ref<const std::string&>());
    if (!name.value) return sendError(res, 400, "invalid_name", name.error);
    // Comes after the name checks, so a mistyped name does not use up the address's sign-ups.
    if (!withinRate("signup:" + req.remoteAddress, settings_.signupRate, res)) return;
    const Credentials credentials = newCredentials();
    auto created = store_.createPlayer(credentials, *name.value);
    // A failure can follow a write the primary did take, when no replica confirmed it. A client
    // that tries again then gets a second player with a new id.
    if (created.outcome != Outcome::Ok) return unavailable(res, created);
    // The store writes only the token's hash, so this reply is the client's one chance to learn
    // the token.
    sendJson(res, 201,
             {{"playerId", credentials.playerId}, {"token", credentials.token}, {"name", *name.value}});
}

void Routes::showPlayer(const Request& req, Response& res) {
    const std::string& id = req.params[0];
    if (!isPlayerId(id)) return sendError(res, 400, "invalid_player_id", "a player id is 32 hex digits");
    auto name = store_.playerName(id);
    if (name.outcome != Outcome::Ok && name.outcome != Outcome::NotFound) return unavailable(res, name);
    if (name.outcome == Outcome::NotFound)
        return sendError(res, 404, "unknown_player", "there is no such player");
    sendJson(res, 200, {{"playerId", id}, {"name", name.value}});
}

void Routes::renamePlayer(const Request& req, Response& res) {
    const std::string& id = req.params[0];
    auto caller = authenticate(req, res);
    if (!caller) return;
    auto body = jsonObject(req, res);
    if (!body) return;
    // The store's rename would create a record for an id that has none; requiring the id to be the
    // token's own player rules that out, and makes a separate check of the id's form needless.
    if (id != *caller) return sendError(res, 403, "forbidden", "the bearer token is not this player's");
    // Unlike at sign-up, the rate is taken before the name is checked, so a refused name counts
    // against the player.
    if (!withinRate("player:" + *caller, settings_.playerRate, res)) return;
    auto nameField = body->find("name");
    if (nameField == body->end() || !nameField->is_string())
        return sendError(res, 400, "invalid_name", "name: a text is expected");
    auto name = checkName(nameField->get_ref<const std::string&>());
    if (!name.value) return sendError(res, 400, "invalid_name", name.error);
    auto renamed = store_.rename(id, *name.value);
    if (renamed.outcome != Outcome::Ok) return unavailable(res, renamed);
    sendJson(res, 200, {{"playerId", id}, {"name", *name.value}});
}

void Routes::postScore(const Request& req, Response& res) {
    auto board = knownBoard(req.params[0], res);
    if (!board) return;
    // A sound post is checked and made in one exchange with Redis: the token's player, his bucket and
    // the board, in one script. Any other is answered the long way, a fault at a time, in the order
    // a client can rely on: the token, the body, whose post it is, the rate, the score.
    const auto token = req.authorization ? bearerToken(*req.authorization) : std::nullopt;
    // A body that does not parse is no object, so it drops to the long way, where jsonObject
    // parses it again and writes the 400.
    const json body = json::parse(req.body, nullptr, false);
    if (token && body.is_object()) {
        const auto idField = body.find("playerId");
        const auto scoreField = body.find("score");
        if (idField != body.end() && idField->is_string() && scoreField != body.end()) {
            // A bad score is not answered here: with an unknown token as well, the client must get
            // the 401 first, and the long way sees to that order.
            auto score = checkScore(*scoreField, settings_.maxScore);
            if (score.value)
                return postChecked(*board, hashToken(*token), idField->get<std::string>(), *score.value, res);
        }
    }
    auto caller = authenticate(req, res);
    if (!caller) return;
    auto checkedBody = jsonObject(req, res);
    if (!checkedBody) return;
    auto idField = checkedBody->find("playerId");
    if (idField == checkedBody->end() || !idField->is_string())
        return sendError(res, 400, "invalid_player_id", "playerId: a text is expected");
    if (idField->get_ref<const std::string&>() != *caller)
        return sendError(res, 403, "forbidden", "the bearer token is not the token of playerId");
    if (!withinRate("player:" + *caller, settings_.playerRate, res)) return;
    // What is left to be wrong is the score.
    auto scoreField = checkedBody->find("score");
    if (scoreField == checkedBody->end())
        return sendError(res, 400, "invalid_score", "score: a whole number is expected");
    // The token, the object body and a text playerId have all held by now, so a score that is
    // present can only have missed the short way because checkScore gave no value. The same
    // arguments give its error here.
    sendError(res, 400, "invalid_score", checkScore(*scoreField, settings_.maxScore).error);
}

// The playerId is still only the client's claim; the script compares it with the token's player,
// and the verdict tells the result. The bucket key uses the same "player:" text and rule that
// withinRate gets for renames and faulty posts.
void Routes::postChecked(const std::string& board, const std::string& tokenHash, const std::string& playerId,
                         std::int64_t score, Response& res) {
    auto posted =
        store_.postScore(board, tokenHash, playerId, score, RateLimiter::bucketKey("player:" + playerId),
                         RateLimiter::bucketArgs(settings_.playerRate));
    if (posted.outcome != Outcome::Ok) return unavailable(res, posted);
    switch (posted.value.verdict) {
        // Statuses and messages repeat those of the long way, so a client cannot tell which way
        // its post went. Keep the two in step.
        case CheckedPost::Verdict::UnknownToken:
            return unauthorized(res, "the bearer token belongs to no player");
        case CheckedPost::Verdict::OtherPlayer:
            return sendError(res, 403, "forbidden", "the bearer token is not the token of playerId");
        case CheckedPost::Verdict::RateLimited:
            return rateLimited(res, posted.value.retryAfterSeconds);
        case CheckedPost::Verdict::Posted:
            break;
    }
    // Filled in only for the Posted verdict. The reply's score is what was sent, while best is
    // what the store reports, so the two can differ.
    const PostResult& result = posted.value.posted;
    sendJson(res, 200,
             {{"board", board},
              {"playerId", playerId},
              {"score", score},
              {"best", result.best},
              {"rank", result.rank},
              {"improved", result.improved}});
}

void Routes::showTop(const Request& req, Response& res) {
    auto board = knownBoard(req.params[0], res);
    if (!board) return;
    // The fallback is capped as well: with maxTop at 5 it is 5 and not 10, so it stays within the
    // permitted range.
    auto limit = checkCount(req.queryValue("limit"), 1, settings_.maxTop, std::min(10, settings_.maxTop));
    if (!limit.value) return sendError(res, 400, "invalid_query", "limit: " + limit.error);
    auto top = store_.top(*board, *limit.value);
    if (top.outcome != Outcome::Ok) return unavailable(res, top);
    res.status = 200;
    // An estimate, not a limit: ten entries reserve 1024 bytes, and longer names just make the
    // string grow. It saves repeated reallocation while the entries are appended.
    res.body.reserve(64 + 96 * top.value.size());
    res.body = "{\"board\":";
    appendString(res.body, *board);
    res.body += ",\"entries\":";
    appendEntries(res.body, top.value);
    res.body += '}';
}

void Routes::showStanding(const Request& req, Response& res) {
    auto board = knownBoard(req.params[0], res);
    if (!board) return;
    // The pattern has two wildcards: the board is parameter 0 and the player parameter 1.
    const std::string& id = req.params[1];
    if (!isPlayerId(id)) return sendError(res, 400, "invalid_player_id", "a player id is 32 hex digits");
    // Zero is allowed here, unlike for the top list's limit.
    auto neighbours = checkCount(req.queryValue("neighbours"), 0, settings_.maxNeighbours,
                                 std::min(2, settings_.maxNeighbours));
    if (!neighbours.value) return sendError(res, 400, "invalid_query", "neighbours: " + neighbours.error);
    auto standing = store_.standing(*board, id, *neighbours.value);
    if (standing.outcome != Outcome::Ok && standing.outcome != Outcome::NotFound)
        return unavailable(res, standing);
    // NotFound means there is no such player. A player without a score on this board comes back as
    // Ok with nothing in it, and the reply is then an empty "around" and a null "player".
    if (standing.outcome == Outcome::NotFound)
        return sendError(res, 404, "unknown_player", "there is no such player");
    res.status = 200;
    res.body.reserve(160 + 96 * standing.value.around.size());
    res.body = "{\"around\":";
    appendEntries(res.body, standing.value.around);
    res.body += ",\"board\":";
    appendString(res.body, *board);
    res.body += ",\"player\":";
    if (standing.value.player)
        appendEntry(res.body, *standing.value.player);
    else
        res.body += "null";
    res.body += '}';
}

}  // namespace services
