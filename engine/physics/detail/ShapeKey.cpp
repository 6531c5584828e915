// How a collider's shape is sized by its object's scale, and the measures taken from that size.
#include "engine/physics/detail/ShapeKey.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace engine::physics::detail {

// Turns a collider's description and its object's scale into a key of final sizes, and derives
// hash, inner radius, volume and half extents from that key alone. Fields a kind does not use stay
// 0, so equal shapes compare equal. The hash works on raw float bits, where 0 and -0 differ though
// they compare equal; scaledKey yields no negative zero, which keeps equal keys hashing alike.
size_t ShapeKeyHash::operator()(const ShapeKey& k) const {
    auto bits = [](float f) {
        uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        return size_t(u);
    };
    size_t h = size_t(k.kind);
    for (float f : {k.a, k.b, k.c}) h = h * 1000003u ^ bits(f);
    return h;
}

ShapeKey scaledKey(const ShapeDesc& d, const Vec3& objectScale) {
    // A mirrored scale gives the same size as its positive twin.
    Vec3 s = glm::abs(objectScale);
    ShapeKey k;
    k.kind = d.kind;
    switch (d.kind) {
        case ShapeKind::Box: {
            // Dims are full sizes: 2 x 1 x 4 scaled by (1, -3, 0) gives half extents 1, 1.5 and
            // 0.001.
            Vec3 h = glm::max(glm::abs(d.dims) * s * 0.5f, Vec3(kMinHalfExtent));
            k.a = h.x, k.b = h.y, k.c = h.z;
            break;
        }
        case ShapeKind::Sphere:
            // A sphere must stay round, so the largest axis scale wins.
            k.a = std::max(std::abs(d.dims.x) * std::max({s.x, s.y, s.z}), kMinHalfExtent);
            break;
        case ShapeKind::Cylinder:
            k.a = std::max(std::abs(d.dims.x) * std::max(s.x, s.z), kMinHalfExtent);
            k.b = std::max(std::abs(d.dims.y) * s.y * 0.5f, kMinHalfExtent);
            break;
        case ShapeKind::Capsule:
            k.a = std::max(std::abs(d.dims.x) * std::max(s.x, s.z), kMinHalfExtent);
            // The height includes both caps. Radius 0.5 and height 2 leave a straight half of 0.5;
            // with x scaled by 3 the radius is 1.5, and 1 - 1.5 is clamped to 0, leaving a ball.
            k.b = std::max(std::abs(d.dims.y) * s.y * 0.5f - k.a, 0.f);
            break;
    }
    return k;
}

float innerRadiusOf(const ShapeKey& k) {
    switch (k.kind) {
        case ShapeKind::Box:
            return std::min({k.a, k.b, k.c});
        case ShapeKind::Sphere:
            return k.a;
        case ShapeKind::Cylinder:
            return std::min(k.a, k.b);
        case ShapeKind::Capsule:
            return k.a;
    }
    return 0.f;
}

float volumeOf(const ShapeKey& k) {
    constexpr float pi = 3.14159265f;
    switch (k.kind) {
        case ShapeKind::Box:
            return 8.f * k.a * k.b * k.c;
        case ShapeKind::Sphere:
            return 4.f / 3.f * pi * k.a * k.a * k.a;
        case ShapeKind::Cylinder:
            return pi * k.a * k.a * 2.f * k.b;
        case ShapeKind::Capsule:
            return pi * k.a * k.a * 2.f * k.b + 4.f / 3.f * pi * k.a * k.a * k.a;
    }
    return 0.f;
}

Vec3 halfExtentsOf(const ShapeKey& k) {
    switch (k.kind) {
        case ShapeKind::Box:
            return {k.a, k.b, k.c};
        case ShapeKind::Sphere:
            return Vec3(k.a);
        case ShapeKind::Cylinder:
            return {k.a, k.b, k.a};
        case ShapeKind::Capsule:
            return {k.a, k.b + k.a, k.a};
    }
    return Vec3(0.f);
}

}  // namespace engine::physics::detail
