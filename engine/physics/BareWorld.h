// A Bullet world with the physics system's settings and nothing around it (no objects, records,
// transforms or contact reports): the yardstick that benchmarks hold the engine's overhead against.
// While one exists the physics system's contact tracking is paused, so it costs the yardstick nothing.
#pragma once

#include <cstddef>
#include <memory>

#include "engine/core/Math.h"

namespace engine::physics {

class BareWorld {
  public:
    BareWorld();
    ~BareWorld();
    BareWorld(const BareWorld&) = delete;
    BareWorld& operator=(const BareWorld&) = delete;

    void reserve(size_t bodies);
    // A body at `position` moving at `velocity`, set up as the physics system sets up a lone box or
    // sphere collider with default material; mass 0 makes it static. Bodies of one size share their
    // shape. Returns the body's index, counting from 0 in the order they were added.
    size_t addBox(const Vec3& halfExtents, float mass, const Vec3& position, const Vec3& velocity);
    size_t addSphere(float radius, float mass, const Vec3& position, const Vec3& velocity);

    // Exactly one simulation step of dt, without interpolation, as the physics system steps.
    void step(float dt);
    Vec3 position(size_t body) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::physics
