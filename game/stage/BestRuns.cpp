/*
 * Turns a won level into a recording file that can be played back, and decides whether it replaces
 * the file already there. The stage only leaves word through levelBegan and levelWon; the frame
 * hook set up by registerBestRuns picks that up at the end of the frame, puts the win on the tape
 * and hands a copy of the recording to keepIfBetter. That goes through read, so an unusable file
 * is moved away before the comparison. keptLevels mirrors the folder in memory and answers
 * watchable without touching the disk.
 */
#include "game/stage/BestRuns.h"

#include <charconv>
#include <ctime>
#include <set>
#include <system_error>

#include <fmt/format.h>

#include "engine/app/App.h"
#include "engine/app/Console.h"
#include "engine/app/RunTape.h"
#include "engine/core/Log.h"
#include "engine/storage/Stores.h"
#include "platform/gameservices/PlayerAccount.h"

namespace game::bestRuns {

namespace {

// Leaves `at` just past the last digit, so calls can be chained over one string. from_chars skips
// no leading blanks itself, hence the loop; a number too large for `out` is an error too and gives
// false.
bool readNumber(const std::string& text, size_t& at, long long& out) {
    while (at < text.size() && text[at] == ' ') ++at;
    auto [p, ec] = std::from_chars(text.data() + at, text.data() + text.size(), out);
    if (ec != std::errc()) return false;
    at = size_t(p - text.data());
    return true;
}

// What the stage said this frame, taken up at its end by the session's recording.
bool began = false;
std::optional<Merit> won;
// Outlives the frame, unlike began and won, which the hook clears: the win usually comes many
// frames after the level's start.
uint32_t levelFrom = 0;
// What a run played back beside the session said is not the session's: it is kept aside.
struct Said {
    bool began = false;
    std::optional<Merit> won;
};
Said aside;
std::set<int> keptLevels;

// A missing folder sets ec, so the loop never runs and the set stays empty.
void noteKeptRuns(const std::filesystem::path& dataDir) {
    keptLevels.clear();
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folderOf(dataDir), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        int level = 0;
        // For "level12.run" these two bound the "12"; for "level.run" they meet, and the file is
        // skipped.
        const char* first = name.data() + 5;
        const char* last = name.data() + name.size() - 4;
        if (!name.starts_with("level") || !name.ends_with(".run") || first >= last) continue;
        auto [p, e] = std::from_chars(first, last, level);
        // Stopping short of `last` means other characters follow the digits, as in "level12x.run",
        // which is no kept run.
        if (e == std::errc() && p == last && level > 0) keptLevels.insert(level);
    }
}

// Kept beside, not deleted: a player's report of a run that stopped playing back can send it.
void setAside(const std::filesystem::path& file, const std::string& why) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::filesystem::path aside = file;
    aside += std::string(".damaged-") + stamp;
    std::error_code ec;
    // The stamp is only as fine as a second, and a rename can replace an existing file: a second
    // file set aside within that second gets "-2", the next "-3".
    for (int n = 2; std::filesystem::exists(aside, ec); ++n) {
        aside = file;
        aside += fmt::format(".damaged-{}-{}", stamp, n);
    }
    std::filesystem::rename(file, aside, ec);
    if (ec)
        engine::log::warn("the kept run {} is {}, and cannot be moved aside ({}); it is ignored",
                          file.string(), why, ec.message());
    else
        engine::log::warn("the kept run {} is {}; it is moved aside as {} and ignored", file.string(), why,
                          aside.filename().string());
}

}  // namespace

// decodeMerit reads the numbers back in this order, so the two must change together.
std::string encodeMerit(const Merit& m) {
    return fmt::format("{} {} {} {}", m.level, m.stars, m.points, m.fromFrame);
}

std::optional<Merit> decodeMerit(const std::string& text) {
    long long v[4] = {};
    size_t at = 0;
    for (auto& n : v)
        if (!readNumber(text, at, n)) return std::nullopt;
    // Ranges are checked while the values are still long long, so the casts below lose nothing. "3
    // 2 150 40" gives level 3, 2 stars, 150 points, frame 40; a fifth number or trailing text
    // gives none.
    if (at != text.size() || v[0] < 1 || v[0] > 1'000'000 || v[1] < 0 || v[1] > 3 || v[2] < 0 ||
        v[2] > 1'000'000'000 || v[3] < 0 || v[3] > 0xFFFFFFFFll)
        return std::nullopt;
    return Merit{int(v[0]), int(v[1]), int(v[2]), uint32_t(v[3])};
}

std::optional<Merit> meritOf(const engine::app::Recording& rec, int level) {
    std::optional<Merit> found;
    for (const auto& e : rec.events) {
        if (e.kind != engine::app::RecordedEvent::Channel || e.channel >= rec.channels.size() ||
            rec.channels[e.channel] != kChannel)
            continue;
        auto m = decodeMerit(e.text);
        // One session can win several levels, so other levels' merits are passed over, and a later
        // match overwrites an earlier one.
        if (m && m->level == level) found = m;
    }
    return found;
}

// Stars decide before points: 3 stars with 100 points beat 2 stars with 900. An exact tie is not
// better, so the older run stays.
bool better(const Merit& run, const std::optional<Merit>& kept) {
    if (!kept) return true;
    if (run.stars != kept->stars) return run.stars > kept->stars;
    return run.points > kept->points;
}

std::filesystem::path folderOf(const std::filesystem::path& dataDir) {
    return dataDir / "runs";
}

std::filesystem::path fileOf(const std::filesystem::path& dataDir, int level) {
    return folderOf(dataDir) / fmt::format("level{}.run", level);
}

std::optional<Kept> read(const std::filesystem::path& dataDir, int level, const std::string& version) {
    const std::filesystem::path file = fileOf(dataDir, level);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return std::nullopt;
    std::string error;
    auto rec = engine::app::readRecording(file, error);
    if (!rec) {
        keptLevels.erase(level);
        // The reader's message names the file already; say only what is wrong with it.
        const std::string prefix = fmt::format("the recording {} is ", file.string());
        setAside(file, error.starts_with(prefix) ? error.substr(prefix.size()) : error);
        return std::nullopt;
    }
    // A run is accepted only by the exact version that recorded it. Erasing the level first makes
    // watchable stop offering it.
    if (rec->version != version) {
        keptLevels.erase(level);
        setAside(file,
                 fmt::format("a run of version {} of the game; this is version {}", rec->version, version));
        return std::nullopt;
    }
    auto merit = meritOf(*rec, level);
    if (!merit) {
        keptLevels.erase(level);
        setAside(file, fmt::format("not a won run of level {}", level));
        return std::nullopt;
    }
    return Kept{std::move(*rec), *merit};
}

bool keepIfBetter(const std::filesystem::path& dataDir, const engine::app::Recording& run, const Merit& merit,
                  const std::string& version) {
    // A file that read sets aside counts as none here, so the new run then wins whatever it
    // earned.
    auto kept = read(dataDir, merit.level, version);
    if (!better(merit, kept ? std::optional<Merit>(kept->merit) : std::nullopt)) return false;
    std::error_code ec;
    std::filesystem::create_directories(folderOf(dataDir), ec);
    std::string error;
    if (!engine::app::writeRecording(fileOf(dataDir, merit.level), run, error)) {
        engine::log::warn("the best run of level {} is not kept: {}", merit.level, error);
        return false;
    }
    keptLevels.insert(merit.level);
    engine::log::info("the best run of level {} ({} stars, {} points) is kept in {}", merit.level,
                      merit.stars, merit.points, fileOf(dataDir, merit.level).string());
    return true;
}

bool watchable(int level) {
    return keptLevels.count(level) > 0;
}

void levelBegan() {
    began = true;
}

// The start frame is unknown here; 0 stands in until the frame hook fills it from levelFrom.
void levelWon(int level, int stars, int points) {
    won = Merit{level, stars, points, 0};
}

void registerBestRuns() {
    // A replay of a kept run passes the win's reading by: the stage wins again by itself.
    engine::app::RunTape::addChannelHandler(kChannel, [](engine::app::App&, const std::string&) {});
    // Starting a playback parks the session's flags in `aside` and gives the playback empty ones.
    // Its end swaps them back, then drops what the playback left.
    engine::app::App::addPlaybackListener([](engine::app::App&, bool starting) {
        std::swap(aside.began, began);
        std::swap(aside.won, won);
        if (!starting) aside = {};
    });
    engine::app::Console::addSetup("best-runs", [](engine::app::Console&, engine::app::App& app) {
        began = false;
        won.reset();
        levelFrom = 0;
        noteKeptRuns(app.stores().dataDir());
        auto& tape = app.tape();
        // A recorded session keeps its leaderboard on this device (a server's answers would not
        // replay), so a session that talks to a server is left unrecorded and keeps no best run.
        const bool server = app.options().has("services")
                                ? app.options().get("services") != "none"
                                : !app.stores().plain().getString(platform::account::kServerKey, "").empty();
        // A recording begun after frame 0 would lack the session's earlier inputs, and an active
        // tape is left alone.
        if (!tape.active() && !server && app.framesRun() == 0) {
            std::string error;
            if (tape.startRecording({}, app.seed(), error))
                tape.keepInputsOnly();
            else
                engine::log::warn("the session is not recorded, so no best run is kept: {}", error);
        }
        // At the end of the frame, so the kept run ends where its replay will: after the win's frame.
        app.addFrameHook([&app] {
            auto& t = app.tape();
            if (began) {
                began = false;
                levelFrom = t.frame();
            }
            if (!won) return;
            Merit m = *won;
            // Cleared before the recording check, so a win in an unrecorded session is not met
            // again next frame.
            won.reset();
            if (!t.recording()) return;
            m.fromFrame = levelFrom;
            // Must come before the copy below: without this event in the file, meritOf would find
            // nothing and read would set the run aside.
            t.put(kChannel, encodeMerit(m));
            engine::app::Recording run = t.recorded();
            // Frames count from 0, so a win at frame 99 makes a run of 100 frames.
            run.frames = t.frame() + 1;
            run.digest = t.digest().value();
            keepIfBetter(app.stores().dataDir(), run, m, app.options().identity.version);
        });
    });
}

}  // namespace game::bestRuns
