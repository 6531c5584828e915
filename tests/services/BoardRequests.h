// Requests the tests make of a running server as another client would: seeding the board with
// other players, and reading what it keeps for one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/services/ServiceProcesses.h"

namespace services::test {

// The best score "Top Score" keeps for the player, or nothing.
inline std::optional<int64_t> bestOnServer(const ServerProcess& server, const std::string& playerId) {
    auto c = server.client();
    auto r = c.Get("/v1/boards/Top%20Score/players/" + playerId + "?neighbours=0");
    if (!r || r->status != 200) return std::nullopt;
    auto j = nlohmann::json::parse(r->body, nullptr, false);
    if (!j.is_object() || !j["player"].is_object()) return std::nullopt;
    return j["player"]["score"].get<int64_t>();
}

// Signs a player up and posts his score; false when the server refuses either.
inline bool seedPlayer(const ServerProcess& server, const std::string& name, int64_t score) {
    auto c = server.client();
    auto r = c.Post("/v1/players", nlohmann::json{{"name", name}}.dump(), "application/json");
    if (!r || r->status != 201) return false;
    auto j = nlohmann::json::parse(r->body, nullptr, false);
    if (!j.is_object()) return false;
    httplib::Headers h{{"Authorization", "Bearer " + j["token"].get<std::string>()}};
    auto p = c.Post("/v1/boards/Top%20Score/scores", h,
                    nlohmann::json{{"playerId", j["playerId"]}, {"score", score}}.dump(), "application/json");
    return p && p->status == 200;
}

}  // namespace services::test
