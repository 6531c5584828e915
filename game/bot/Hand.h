// Where a player's tap lands when aimed at a pixel: exactly there for the sharp bot, a little off
// for a person's finger.
#pragma once

#include <cstdint>
#include <random>

#include "engine/core/Math.h"
#include "game/bot/Profile.h"

namespace engine {
class World;
}

namespace game::bot {

class Hand {
  public:
    Hand(uint64_t seed, const Profile& profile);
    // Always a pixel whose press fires: a finger that would come down on a button or in the
    // bottom strip is pulled back and put down again.
    engine::Vec2 lands(engine::World& world, engine::Vec2 aim, engine::Vec2 screen);

  private:
    std::mt19937_64 rng_;
    float scatter_;
};

}  // namespace game::bot
