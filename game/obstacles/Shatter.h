// Throwing the pieces of something that breaks (glass, a barrel) out in three dimensions: each
// piece starts a little off the break's centre, turned its own way, flying outward in its own
// direction with a spin. The directions are spread evenly over a sphere by the pieces' order, not
// drawn from the game's random source, so a seeded run goes on exactly as it would have.
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Scene.h"

namespace engine {
class GameObject;
class World;
}  // namespace engine

namespace game {

struct ShatterThrow {
    engine::Vec3 centre{0.f};
    engine::Vec3 spread{0.f};  // how far from the centre, along each axis, a piece may start
    float speed = 5.f;         // m/s outward, varied by up to 30 % each way
    float lift = 0.f;          // 0 all around; 1 every piece goes upward
    engine::Vec3 carry{0.f};   // m/s every piece takes along (the push of what broke it)
    float spin = 8.f;          // rad/s
};

// The i-th of n directions, spread evenly over the unit sphere.
engine::Vec3 shatterDirection(int i, int n);

// Spawns `count` copies of `piece` thrown as described; returns them.
std::vector<engine::GameObject*> shatter(engine::World& world, const engine::Template& piece, int count,
                                         const ShatterThrow& how);

}  // namespace game
