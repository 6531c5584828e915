// The best run of each level, kept to be watched again: the recording of the session up to the
// level won, in runs/level<N>.run beside the stores (a few kilobytes; `--replay` plays it). A run
// replaces the kept one when it earned more stars, or as many stars and more points.
//
// The session is recorded in memory from its first frame whenever nothing else records or replays
// it and no game-services server is set (a server's answers would not replay); the tape carries, at the frame
// of the win, what the run earned and the frame its level began, so a kept file says what it is worth without
// being played.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/app/Recording.h"

namespace game::bestRuns {

// What a kept run earned, and where its level began in it.
struct Merit {
    int level = 0;
    int stars = 0;
    int points = 0;
    uint32_t fromFrame = 0;
};

// The tape's channel that carries a Merit at the frame of the win.
inline constexpr const char* kChannel = "level won";

std::string encodeMerit(const Merit& m);
std::optional<Merit> decodeMerit(const std::string& text);
// The merit a recording carries for `level` (the last one, when the session won it more than once).
std::optional<Merit> meritOf(const engine::app::Recording& rec, int level);

bool better(const Merit& run, const std::optional<Merit>& kept);

std::filesystem::path folderOf(const std::filesystem::path& dataDir);
std::filesystem::path fileOf(const std::filesystem::path& dataDir, int level);

// The kept run of `level`, with its merit. A file that cannot be read, another version's or one
// that is not that level's run is moved aside (<file>.damaged-<date-time>) with a warning naming it
// and what is wrong, and reads as none.
struct Kept {
    engine::app::Recording run;
    Merit merit;
};
std::optional<Kept> read(const std::filesystem::path& dataDir, int level, const std::string& version);
// Keeps `run` as the level's best when it beats the kept one; true when it was written. A file
// that cannot be written is warned about and the old one stays whole.
bool keepIfBetter(const std::filesystem::path& dataDir, const engine::app::Recording& run, const Merit& merit,
                  const std::string& version);

// Whether `level` has a kept run to watch (as the runs/ folder showed at start, and the runs kept
// since); the run itself is read, and set aside when damaged, when it is asked for.
bool watchable(int level);

// The stage tells when a level's play begins and when it is won; the session's recording takes it
// from there at the end of the frame (game::registerModule() sets that up).
void levelBegan();
void levelWon(int level, int stars, int points);
void registerBestRuns();

}  // namespace game::bestRuns
