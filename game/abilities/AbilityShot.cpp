/*
 * Turns an aim direction into launch data by geometry alone. planShot and extraBallStart both
 * normalise the aim through forwardOf and take sideways from rightOf, so a row and an extra ball
 * with no side of its own agree on which way is across. planShot lays out the row; extraBallStart
 * works on the extents of projectiles and moves one more ball clear of them.
 */
#include "game/abilities/AbilityShot.h"

#include <algorithm>
#include <cmath>

namespace game {

using engine::Vec3;

namespace {

Vec3 forwardOf(const Vec3& aim) {
    const float len = glm::length(aim);
    // A NaN, infinite or near-zero length fails the test, so the division cannot spread bad values
    // into the spawn positions.
    return len > 1e-6f && std::isfinite(len) ? aim / len : Vec3(0.f, 0.f, -1.f);
}

Vec3 rightOf(const Vec3& forward) {
    const Vec3 right = glm::cross(forward, engine::kWorldUp);
    // Straight up or down there is no "across"; world x serves.
    return glm::length(right) > 1e-4f ? glm::normalize(right) : Vec3(1.f, 0.f, 0.f);
}

}  // namespace

std::vector<ProjectileSpawn> planShot(const Ability* ability, const engine::Template& ball,
                                      const Vec3& muzzle, const Vec3& aim, float baseForce) {
    const Vec3 forward = forwardOf(aim);
    const Vec3 right = rightOf(forward);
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
        // Centres the row on the muzzle: three balls get -1, 0 and 1, two get -0.5 and 0.5.
        const float k = float(i) - float(balls - 1) * 0.5f;
        out.push_back({main, muzzle + across * k, forward, force});
    }
    // One step past the last ball: with three balls it sits at 2.
    if (beside)
        out.push_back({ability->AlternativeProjectile, muzzle + across * (float(balls - 1) * 0.5f + 1.f),
                       forward, force});
    return out;
}

Vec3 extraBallStart(const std::vector<BodyExtent>& projectiles, const Vec3& muzzle, const Vec3& aim,
                    const Vec3& extraPoint, float extraRadius) {
    const Vec3 forward = forwardOf(aim);
    Vec3 outward = extraPoint - muzzle;
    // Dropping the part along the aim keeps the ball's depth while it moves.
    outward -= forward * glm::dot(outward, forward);
    outward = glm::length(outward) > 1e-4f ? glm::normalize(outward) : rightOf(forward);
    Vec3 at = extraPoint;
    // Each move clears one projectile and only goes further out, so one pass per projectile ends it.
    for (size_t pass = 0; pass <= projectiles.size(); ++pass) {
        // Clearing one projectile can run into another, so a pass that moved anything is followed
        // by a recheck.
        bool moved = false;
        for (const BodyExtent& p : projectiles) {
            const float reach = extraRadius + p.radius + abilityshot::kClearance;
            const Vec3 d = at - p.centre;
            const float dd = glm::dot(d, d);
            if (dd >= reach * reach) continue;
            // Out along `outward` to where the distance is exactly `reach`.
            const float along = glm::dot(d, outward);
            // The larger root of |d + outward * t| = reach; being inside makes t positive. With d
            // zero, t is reach.
            at += outward * (-along + std::sqrt(along * along - dd + reach * reach));
            moved = true;
        }
        if (!moved) break;
    }
    return at;
}

}  // namespace game
