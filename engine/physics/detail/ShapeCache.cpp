// Making and sharing the Bullet shapes for scaled collider sizes.
#include "engine/physics/detail/ShapeCache.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>

namespace engine::physics::detail {

namespace {
// Keeps one counted Bullet shape per key, so colliders of equal scaled size share it. acquire
// makes the shape on first use and stores its entry in the shape's user pointer, which release
// follows back to the count. Shapes are shared, so changing one in place would change every body
// that uses it.
constexpr float kBoxMargin = 0.04f;  // Bullet's default, kept inside the box
}  // namespace

ShapeCache::ShapeCache() = default;
ShapeCache::~ShapeCache() = default;

btCollisionShape* ShapeCache::acquire(const ShapeKey& k) {
    auto [it, fresh] = shapes_.try_emplace(k);
    Entry& e = it->second;
    if (fresh) {
        e.key = k;
        switch (k.kind) {
            case ShapeKind::Box: {
                auto* s = new btBoxShape(btVector3(k.a, k.b, k.c));
                float m = std::min({k.a, k.b, k.c});
                // A half extent of 0.05 is under 0.08, so the margin becomes 0.025.
                if (m < 2.f * kBoxMargin) s->setMargin(m * 0.5f);
                e.shape.reset(s);
                break;
            }
            case ShapeKind::Sphere:
                e.shape.reset(new btSphereShape(k.a));
                break;
            case ShapeKind::Cylinder: {
                auto* s = new btCylinderShape(btVector3(k.a, k.b, k.a));
                float m = std::min(k.a, k.b);
                if (m < 2.f * kBoxMargin) s->setMargin(m * 0.5f);
                e.shape.reset(s);
                break;
            }
            case ShapeKind::Capsule:
                e.shape.reset(new btCapsuleShape(k.a, 2.f * k.b));
                break;
        }
        // Map entries keep their address when the table grows, so this pointer lasts until the
        // erase.
        e.shape->setUserPointer(&e);
    }
    ++e.refs;
    return e.shape.get();
}

void ShapeCache::release(btCollisionShape* s) {
    auto* e = static_cast<Entry*>(s->getUserPointer());
    if (--e->refs == 0) shapes_.erase(e->key);
}

// Frees shapes whatever their counts, so no body may still use one.
void ShapeCache::clear() {
    shapes_.clear();
}

}  // namespace engine::physics::detail
