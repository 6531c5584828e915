#include "game/abilities/AbilityShot.h"

#include <algorithm>
#include <cmath>

namespace game {

using engine::Vec3;

std::vector<ProjectileSpawn> planShot(const Ability* ability, const engine::Template& ball,
                                      const Vec3& muzzle, const Vec3& aim, float baseForce) {
    const float len = glm::length(aim);
    const Vec3 forward = len > 1e-6f && std::isfinite(len) ? aim / len : Vec3(0.f, 0.f, -1.f);
    Vec3 right = glm::cross(forward, engine::kWorldUp);
    // Straight up or down there is no "across"; world x serves.
    right = glm::length(right) > 1e-4f ? glm::normalize(right) : Vec3(1.f, 0.f, 0.f);
    const Vec3 up = glm::cross(right, forward);

    if (!ability) return {ProjectileSpawn{ball, muzzle, forward, baseForce}};

    const int balls = ability->ShouldSpawnMultiple ? std::max(ability->NumberOfProjectiles, 1) : 1;
    const bool alternativeOnly = ability->OnlyShootAlternative && ability->AlternativeProjectile;
    const bool beside = !alternativeOnly && ability->AlternativeProjectile;
    Vec3 step = ability->spreadOffset;
    if (glm::length(step) < 1e-4f && (balls > 1 || beside))
        step = Vec3(abilityshot::kDefaultSpacing, 0.f, 0.f);
    const Vec3 across = right * step.x + up * step.y + forward * step.z;
    const float force = baseForce + ability->ExtraForce;
    const engine::Template& main = alternativeOnly ? ability->AlternativeProjectile : ball;

    std::vector<ProjectileSpawn> out;
    for (int i = 0; i < balls; ++i) {
        const float k = float(i) - float(balls - 1) * 0.5f;
        out.push_back({main, muzzle + across * k, forward, force});
    }
    if (beside)
        out.push_back({ability->AlternativeProjectile, muzzle + across * (float(balls - 1) * 0.5f + 1.f),
                       forward, force});
    return out;
}

}  // namespace game
