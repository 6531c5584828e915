/*
 * Spawns the pieces one by one, taking each one's direction, turn, speed and spin from its index,
 * the count and the throw settings. A piece without a rigid body is still placed and returned, but
 * gets no motion here.
 */
#include "game/obstacles/Shatter.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/RigidBody.h"

namespace game {

engine::Vec3 shatterDirection(int i, int n) {
    // A Fibonacci spiral: even heights, each turned by the golden angle from the last.
    const float y = n > 1 ? 1.f - 2.f * (float(i) + 0.5f) / float(n) : 0.f;
    // At height y the unit sphere has a ring of this radius; the max keeps rounding from putting a
    // negative number under the root. Four pieces get heights 0.75, 0.25, -0.25 and -0.75.
    const float r = std::sqrt(std::max(0.f, 1.f - y * y));
    const float a = 2.39996323f * float(i);
    return {r * std::cos(a), y, r * std::sin(a)};
}

std::vector<engine::GameObject*> shatter(engine::World& world, const engine::Template& piece, int count,
                                         const ShatterThrow& how) {
    std::vector<engine::GameObject*> pieces;
    if (!piece) return pieces;
    for (int i = 0; i < count; ++i) {
        engine::Vec3 d = shatterDirection(i, count);
        // With lift 0.25 a height of -0.8 becomes -0.6 + 0.225 = -0.375. At lift 1 the result lies
        // between 0.5 and 1, so the piece goes up.
        d.y = d.y * (1.f - how.lift) + how.lift * (0.5f + 0.5f * std::abs(d.y));
        d = glm::normalize(d);
        // Runs from 0.7 to just under 1.3; piece 1 gets about 1.07.
        const float vary = 0.7f + 0.6f * std::fmod(float(i) * 0.618034f, 1.f);
        const engine::Quat turn = engine::angleAxis(137.5f * float(i), {d.z + 0.3f, 1.f, -d.x});
        auto& p = world.instantiate(piece, how.centre + d * how.spread, turn);
        if (auto* body = p.getComponent<engine::physics::RigidBody>()) {
            body->setVelocity(d * (how.speed * vary) + how.carry);
            body->setAngularVelocity(glm::cross(d, engine::Vec3(0.f, 1.f, 0.f)) * how.spin +
                                     engine::Vec3(0.f, how.spin * (vary - 1.f), 0.f));
        }
        pieces.push_back(&p);
    }
    return pieces;
}

}  // namespace game
