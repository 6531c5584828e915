// What a leaderboard read brings back: its best entries and the local player's own place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct BoardEntry {
    int64_t rank = 0;  // 1-based
    std::string playerId;
    std::string name;
    int64_t score = 0;
};

struct BoardPage {
    bool online = false;  // false: the local leaderboard, the service being away or not set up
    std::vector<BoardEntry> top;
    std::optional<BoardEntry> own;  // absent while the player has no score on the board
};

}  // namespace platform
