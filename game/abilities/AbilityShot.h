// What one press of the cannon launches when an ability is armed: the projectiles to spawn, each
// with its template, where it starts, the way it flies and the push it gets. Pure: the cannon
// spawns the list and pushes each copy along its direction with its force.
//
// The row of projectiles lies across the aim, centred on the muzzle, neighbours `spreadOffset`
// apart in the aim's frame (x right, y up, z along the aim), all flying parallel to the aim:
//   - ShouldSpawnMultiple: NumberOfProjectiles of them, else one;
//   - OnlyShootAlternative: each is the AlternativeProjectile instead of the ball;
//   - otherwise an AlternativeProjectile flies beside the balls, one step to the right of the row;
//   - every projectile gets the base force plus ExtraForce.
// A row of more than one with no offset is spread kDefaultSpacing to the right, so the copies do not
// start inside each other. Without an ability the plan is the plain ball alone.
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Scene.h"
#include "game/abilities/Ability.h"

namespace game {

struct ProjectileSpawn {
    engine::Template projectile;
    engine::Vec3 position{0.f};
    engine::Vec3 direction{0.f, 0.f, -1.f};  // unit length
    float force = 0.f;
};

namespace abilityshot {
inline constexpr float kDefaultSpacing = 0.9f;
}

// `aim` need not be unit length; a zero aim flies along -z (the world's forward).
std::vector<ProjectileSpawn> planShot(const Ability* ability, const engine::Template& ball,
                                      const engine::Vec3& muzzle, const engine::Vec3& aim, float baseForce);

// A launched body as a sphere that holds its colliders.
struct BodyExtent {
    engine::Vec3 centre{0.f};
    float radius = 0.f;
};

namespace abilityshot {
// The space between neighbours' surfaces, as in a spread row of cannon balls.
inline constexpr float kClearance = 0.1f;
}  // namespace abilityshot

// Where the extra ball of a double shot starts beside an armed shot's projectiles: its own spawn
// point when that leaves kClearance to each of them; otherwise moved out across the aim, on its
// spawn point's side of the muzzle, just far enough to, so that no two balls start inside or
// against each other. `extraRadius` is the extra ball's.
engine::Vec3 extraBallStart(const std::vector<BodyExtent>& projectiles, const engine::Vec3& muzzle,
                            const engine::Vec3& aim, const engine::Vec3& extraPoint, float extraRadius);

}  // namespace game
