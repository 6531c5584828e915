// A collider's shape after its object's scale: the key under which Bullet shapes are shared, and the
// sizes (inner sphere, volume) that continuous collision and a compound's mass layout take from it.
#pragma once

#include <cstddef>

#include "engine/core/Math.h"
#include "engine/physics/Collider.h"

namespace engine::physics::detail {

constexpr float kMinHalfExtent = 1e-3f;  // shapes scaled to nothing keep a sliver of size

// Box half extents; Sphere (r); Cylinder (r, half height); Capsule (r, half of the straight part).
struct ShapeKey {
    ShapeKind kind = ShapeKind::Box;
    float a = 0.f, b = 0.f, c = 0.f;
    bool operator==(const ShapeKey& o) const { return kind == o.kind && a == o.a && b == o.b && c == o.c; }
};

struct ShapeKeyHash {
    size_t operator()(const ShapeKey& k) const;
};

ShapeKey scaledKey(const ShapeDesc& d, const Vec3& objectScale);

// The radius of the largest sphere about the shape's centre that fits inside it.
float innerRadiusOf(const ShapeKey& k);
float volumeOf(const ShapeKey& k);

// Half the shape's extent along each of its own axes (a sphere's radius on all three).
Vec3 halfExtentsOf(const ShapeKey& k);

}  // namespace engine::physics::detail
