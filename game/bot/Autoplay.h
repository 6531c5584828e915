// The bot: plays the game headless through the same input a person uses (taps on the screen),
// and the level validator that runs it on every template many times.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine {
class World;
}
namespace engine::app {
class App;
struct Options;
}  // namespace engine::app

namespace game::bot {

// Where the bot's lines go (standard output unless a test catches them).
using LineSink = std::function<void(const std::string&)>;

struct AutoplayOptions {
    int levels = 1;      // levels to play from the main menu
    int maxRetries = 3;  // lost sub-levels retried through the loss view before the bot gives up
    LineSink out;        // empty: standard output
};

// What one autoplay run did.
struct AutoplaySummary {
    int levelsCleared = 0;
    int subLevelsCleared = 0;
    int subLevelsLost = 0;
    int ballsUsed = 0;
    int score = 0;
    int storedLevelSet = 0;
    bool stuck = false;  // the bot could not go on (no button to press, a sub-level that never ends)
};

// Starts at the main menu of the running app and plays `levels` levels, printing one progress
// line per sub-level and a summary. Returns 0 when every level was cleared, 1 otherwise, 2 for
// bad options.
int runAutoplay(engine::app::App& app, const AutoplayOptions& options);
// The same, returning what happened; `error` is set (and nothing played) for bad options.
AutoplaySummary autoplay(engine::app::App& app, const AutoplayOptions& options, std::string& error);

struct ValidateOptions {
    int runs = 10;                       // runs per template
    uint64_t seed = 1;                   // first seed; run i uses seed + i
    std::vector<std::string> templates;  // empty: every level and boss template of the game scene
    LineSink out;                        // empty: standard output
};

// The validator's figures for one template.
struct TemplateFigures {
    std::string name;
    bool boss = false;
    int allowance = 0;  // the template's ball allowance
    int runs = 0;
    int cleared = 0;  // runs cleared within the allowance
    double meanBalls = 0.0;
    int maxBalls = 0;
    std::string note;  // "never cleared", "trivial", ... or empty
};

// Runs the bot on each template on its own, `runs` times with fixed seeds, and prints per
// template the share of runs cleared within its allowance and the balls used. Returns 0, or 2
// for bad options or a game scene that does not load.
int runValidator(const engine::app::Options& base, const ValidateOptions& options);
// The same without the table; `error` is set (and the result empty) when it cannot run.
std::vector<TemplateFigures> validateTemplates(const engine::app::Options& base,
                                               const ValidateOptions& options, std::string& error);
// The level and boss templates the game scene lists, levels first.
std::vector<std::string> sceneTemplates(const engine::app::Options& base, std::string& error);

// ---- Aiming, for the bot and its tests

// Whether a press at the pixel would fire the cannon: inside the screen, above the bottom strip
// and on no interface graphic of the heads-up display or button.
bool pressFires(engine::World& world, engine::Vec2 pixel, engine::Vec2 screen);

struct ShotChoice {
    engine::ObjectRef target;  // the obstacle aimed at
    engine::Vec2 pixel{0.f};   // where to tap
    float merit = 0.f;
    bool clearView = true;  // the camera and the ball's path both reach the target first
};

// Chooses the obstacle to hit and the pixel to tap for it, seeded so runs differ by seed only.
class Aimer {
  public:
    explicit Aimer(uint64_t seed);

    // Call once a frame: follows the obstacles so moving ones can be led.
    void observe(engine::World& world);
    // The best shot now, or nothing when no obstacle can be reached by a tap.
    std::optional<ShotChoice> choose(engine::World& world, engine::Vec2 screen);
    // A tap that fires towards the obstacles at all, for when no obstacle can be aimed at.
    std::optional<engine::Vec2> fallbackPixel(engine::World& world, engine::Vec2 screen);
    // The launch speed seen on a fired ball (metres per second), used for the drop of later shots.
    void learnLaunchSpeed(float speed);
    float launchSpeed() const { return launchSpeed_; }
    std::mt19937_64& rng() { return rng_; }

  private:
    struct Track {
        engine::Vec3 position{0.f};
        engine::Vec3 velocity{0.f};
        double time = 0.0;
    };
    std::mt19937_64 rng_;
    float launchSpeed_ = 0.f;  // 0 until guessed from the ball template or seen
    std::unordered_map<uint64_t, Track> tracks_;
};

}  // namespace game::bot
