// The leaderboard kept on the device (leaderboard.db in the data folder), used when no server is
// set up or it cannot be reached. Like the server's, it keeps each player's highest score per
// board and ranks ties by player id.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/storage/SqlFile.h"
#include "platform/gameservices/BoardPage.h"

namespace platform {

class LocalBoard {
  public:
    static constexpr const char* kFileName = "leaderboard.db";

    // Opens (or makes) the file in `dataDir`; an in-memory board when that fails (logged).
    explicit LocalBoard(const std::filesystem::path& dataDir);

    // Keeps `score` when it beats the player's best on `board`; the name is updated either way.
    bool post(const std::string& board, const std::string& playerId, const std::string& name, int64_t score);
    bool rename(const std::string& playerId, const std::string& name);
    BoardPage page(const std::string& board, const std::string& playerId, int limit);

  private:
    engine::storage::SqlFile db_;
};

}  // namespace platform
