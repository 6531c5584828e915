/*
 * Scatters a tap around its aim with normally distributed offsets, drawing again while the spot
 * would not fire.
 */
#include "game/bot/Hand.h"

#include "game/bot/Aimer.h"

namespace game::bot {

Hand::Hand(uint64_t seed, const Profile& profile)
    : rng_(seed ^ 0xc2b2ae3d27d4eb4full), scatter_(profile.tapScatter) {}

engine::Vec2 Hand::lands(engine::World& world, engine::Vec2 aim, engine::Vec2 screen) {
    if (scatter_ <= 0.f) return aim;
    // The screen's width scales both axes: a scatter of 0.04 on a 1000 pixel wide screen gives a
    // deviation of 40 pixels.
    std::normal_distribution<float> off(0.f, scatter_ * screen.x);
    for (int attempt = 0; attempt < 8; ++attempt) {
        engine::Vec2 p = aim + engine::Vec2(off(rng_), off(rng_));
        if (pressFires(world, p, screen)) return p;
    }
    // Eight misses in a row fall back to the exact aim.
    return aim;
}

}  // namespace game::bot
