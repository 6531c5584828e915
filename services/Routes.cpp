#include "services/Routes.h"

#include "services/Tokens.h"
#include "services/Validation.h"

#include <algorithm>
#include <cmath>

namespace services {

namespace {

using nlohmann::json;

void sendJson(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace),
                    "application/json; charset=utf-8");
}

void unavailable(httplib::Response& res) {
    res.set_header("Retry-After", "1");
    sendError(res, 503, "storage_unavailable", "the leaderboard store cannot be reached; try again later");
}

json entryJson(const Entry& entry) {
    return {{"rank", entry.rank}, {"playerId", entry.playerId}, {"name", entry.name}, {"score", entry.score}};
}

json entriesJson(const std::vector<Entry>& entries) {
    json list = json::array();
    for (const Entry& entry : entries) list.push_back(entryJson(entry));
    return list;
}

}  // namespace

void sendError(httplib::Response& res, int status, std::string_view code, std::string_view message) {
    sendJson(res, status, {{"error", code}, {"message", message}});
}

void Routes::install(httplib::Server& server) {
    server.Get("/v1/health", [this](const httplib::Request&, httplib::Response& res) { health(res); });
    server.Post("/v1/players",
                [this](const httplib::Request& req, httplib::Response& res) { signUp(req, res); });
    server.Get(R"(/v1/players/([^/]+))",
               [this](const httplib::Request& req, httplib::Response& res) { showPlayer(req, res); });
    server.Patch(R"(/v1/players/([^/]+))",
                 [this](const httplib::Request& req, httplib::Response& res) { renamePlayer(req, res); });
    server.Post(R"(/v1/boards/([^/]+)/scores)",
                [this](const httplib::Request& req, httplib::Response& res) { postScore(req, res); });
    server.Get(R"(/v1/boards/([^/]+)/top)",
               [this](const httplib::Request& req, httplib::Response& res) { showTop(req, res); });
    server.Get(R"(/v1/boards/([^/]+)/players/([^/]+))",
               [this](const httplib::Request& req, httplib::Response& res) { showStanding(req, res); });
}

void Routes::health(httplib::Response& res) {
    if (store_.ping() != Outcome::Ok) return unavailable(res);
    sendJson(res, 200, {{"status", "ok"}});
}

std::optional<std::string> Routes::authenticate(const httplib::Request& req, httplib::Response& res) {
    auto refuse = [&](std::string_view message) {
        res.set_header("WWW-Authenticate", "Bearer");
        sendError(res, 401, "unauthorized", message);
        return std::nullopt;
    };
    if (!req.has_header("Authorization")) return refuse("an Authorization: Bearer <token> header is needed");
    auto token = bearerToken(req.get_header_value("Authorization"));
    if (!token) return refuse("the Authorization header holds no bearer token of 64 hex digits");
    auto player = store_.playerOfToken(hashToken(*token));
    if (player.outcome == Outcome::Unavailable) {
        unavailable(res);
        return std::nullopt;
    }
    if (player.outcome == Outcome::NotFound) return refuse("the bearer token belongs to no player");
    return std::move(player.value);
}

std::optional<std::string> Routes::knownBoard(const std::string& name, httplib::Response& res) {
    if (std::find(settings_.boards.begin(), settings_.boards.end(), name) == settings_.boards.end()) {
        sendError(res, 404, "unknown_board", "there is no leaderboard named \"" + name + "\"");
        return std::nullopt;
    }
    return name;
}

std::optional<json> Routes::jsonObject(const httplib::Request& req, httplib::Response& res) {
    // A chunked body has no length to check up front; the HTTP layer bounds it only loosely.
    if (req.body.size() > settings_.maxBodyBytes) {
        sendError(res, 413, "body_too_large",
                  "the request body is larger than " + std::to_string(settings_.maxBodyBytes) + " bytes");
        return std::nullopt;
    }
    json body = json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
        sendError(res, 400, "malformed_body", "the request body must be a JSON object");
        return std::nullopt;
    }
    return body;
}

bool Routes::withinRate(const std::string& key, const BucketRule& rule, httplib::Response& res) {
    auto decision = limiter_.take(key, rule);
    if (decision.outcome != Outcome::Ok) {
        unavailable(res);
        return false;
    }
    if (decision.value.allowed) return true;
    const auto seconds = std::max(1.0, std::ceil(decision.value.retryAfterSeconds));
    res.set_header("Retry-After", std::to_string(static_cast<long long>(seconds)));
    sendJson(res, 429,
             {{"error", "rate_limited"},
              {"message", "too many requests; try again after Retry-After seconds"},
              {"retryAfterSeconds", seconds}});
    return false;
}

void Routes::signUp(const httplib::Request& req, httplib::Response& res) {
    auto body = jsonObject(req, res);
    if (!body) return;
    auto nameField = body->find("name");
    if (nameField == body->end() || !nameField->is_string())
        return sendError(res, 400, "invalid_name", "name: a text is expected");
    auto name = checkName(nameField->get_ref<const std::string&>());
    if (!name.value) return sendError(res, 400, "invalid_name", name.error);
    if (!withinRate("signup:" + req.remote_addr, settings_.signupRate, res)) return;
    const Credentials credentials = newCredentials();
    if (store_.createPlayer(credentials, *name.value) != Outcome::Ok) return unavailable(res);
    sendJson(res, 201,
             {{"playerId", credentials.playerId}, {"token", credentials.token}, {"name", *name.value}});
}

void Routes::showPlayer(const httplib::Request& req, httplib::Response& res) {
    const std::string id = req.matches[1];
    if (!isPlayerId(id)) return sendError(res, 400, "invalid_player_id", "a player id is 32 hex digits");
    auto name = store_.playerName(id);
    if (name.outcome == Outcome::Unavailable) return unavailable(res);
    if (name.outcome == Outcome::NotFound)
        return sendError(res, 404, "unknown_player", "there is no such player");
    sendJson(res, 200, {{"playerId", id}, {"name", name.value}});
}

void Routes::renamePlayer(const httplib::Request& req, httplib::Response& res) {
    const std::string id = req.matches[1];
    auto caller = authenticate(req, res);
    if (!caller) return;
    auto body = jsonObject(req, res);
    if (!body) return;
    if (id != *caller) return sendError(res, 403, "forbidden", "the bearer token is not this player's");
    if (!withinRate("player:" + *caller, settings_.playerRate, res)) return;
    auto nameField = body->find("name");
    if (nameField == body->end() || !nameField->is_string())
        return sendError(res, 400, "invalid_name", "name: a text is expected");
    auto name = checkName(nameField->get_ref<const std::string&>());
    if (!name.value) return sendError(res, 400, "invalid_name", name.error);
    if (store_.rename(id, *name.value) != Outcome::Ok) return unavailable(res);
    sendJson(res, 200, {{"playerId", id}, {"name", *name.value}});
}

void Routes::postScore(const httplib::Request& req, httplib::Response& res) {
    auto board = knownBoard(req.matches[1], res);
    if (!board) return;
    auto caller = authenticate(req, res);
    if (!caller) return;
    auto body = jsonObject(req, res);
    if (!body) return;
    auto idField = body->find("playerId");
    if (idField == body->end() || !idField->is_string())
        return sendError(res, 400, "invalid_player_id", "playerId: a text is expected");
    if (idField->get_ref<const std::string&>() != *caller)
        return sendError(res, 403, "forbidden", "the bearer token is not the token of playerId");
    if (!withinRate("player:" + *caller, settings_.playerRate, res)) return;
    auto scoreField = body->find("score");
    if (scoreField == body->end())
        return sendError(res, 400, "invalid_score", "score: a whole number is expected");
    auto score = checkScore(*scoreField, settings_.maxScore);
    if (!score.value) return sendError(res, 400, "invalid_score", score.error);
    auto posted = store_.postScore(*board, *caller, *score.value);
    if (posted.outcome != Outcome::Ok) return unavailable(res);
    sendJson(res, 200,
             {{"board", *board},
              {"playerId", *caller},
              {"score", *score.value},
              {"best", posted.value.best},
              {"rank", posted.value.rank},
              {"improved", posted.value.improved}});
}

void Routes::showTop(const httplib::Request& req, httplib::Response& res) {
    auto board = knownBoard(req.matches[1], res);
    if (!board) return;
    auto limit =
        checkCount(req.get_param_value("limit"), 1, settings_.maxTop, std::min(10, settings_.maxTop));
    if (!limit.value) return sendError(res, 400, "invalid_query", "limit: " + limit.error);
    auto top = store_.top(*board, *limit.value);
    if (top.outcome != Outcome::Ok) return unavailable(res);
    sendJson(res, 200, {{"board", *board}, {"entries", entriesJson(top.value)}});
}

void Routes::showStanding(const httplib::Request& req, httplib::Response& res) {
    auto board = knownBoard(req.matches[1], res);
    if (!board) return;
    const std::string id = req.matches[2];
    if (!isPlayerId(id)) return sendError(res, 400, "invalid_player_id", "a player id is 32 hex digits");
    auto neighbours = checkCount(req.get_param_value("neighbours"), 0, settings_.maxNeighbours,
                                 std::min(2, settings_.maxNeighbours));
    if (!neighbours.value) return sendError(res, 400, "invalid_query", "neighbours: " + neighbours.error);
    auto standing = store_.standing(*board, id, *neighbours.value);
    if (standing.outcome == Outcome::Unavailable) return unavailable(res);
    if (standing.outcome == Outcome::NotFound)
        return sendError(res, 404, "unknown_player", "there is no such player");
    sendJson(res, 200,
             {{"board", *board},
              {"player", standing.value.player ? entryJson(*standing.value.player) : json(nullptr)},
              {"around", entriesJson(standing.value.around)}});
}

}  // namespace services
