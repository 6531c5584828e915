// How the bot aims: which obstacle to hit and which pixel to tap for it, as a player would judge
// from the screen.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <unordered_map>

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "game/bot/Profile.h"

namespace engine {
class World;
}

namespace game::bot {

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
    // The profile's poor choices and lead of moving blocks; its hand is the player's business.
    explicit Aimer(uint64_t seed, const Profile& profile = {});

    // Call once a frame: follows the obstacles so moving ones can be led.
    void observe(engine::World& world);
    // The best shot now, or nothing when no obstacle can be reached by a tap.
    std::optional<ShotChoice> choose(engine::World& world, engine::Vec2 screen);
    // A tap that fires towards the obstacles at all, for when no obstacle can be aimed at.
    std::optional<engine::Vec2> fallbackPixel(engine::World& world, engine::Vec2 screen);
    // The launch speed seen on a fired ball (metres per second), used for the drop of later shots.
    void learnLaunchSpeed(float speed);

  private:
    struct Track {
        engine::Vec3 position{0.f};
        engine::Vec3 velocity{0.f};
        double time = 0.0;
    };
    std::mt19937_64 rng_;
    // Draws of its own for the poor choices, so the sharp bot's shots stay what they were.
    std::mt19937_64 whim_;
    float poorChoice_ = 0.f;
    float leadShare_ = 1.f;
    float launchSpeed_ = 0.f;  // 0 until guessed from the ball template or seen
    std::unordered_map<uint64_t, Track> tracks_;
};

}  // namespace game::bot
