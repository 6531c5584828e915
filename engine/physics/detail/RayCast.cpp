// Ray casts: the first collider along a ray, by layer, skipping triggers unless asked for.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/detail/Convert.h"
#include "engine/physics/detail/Simulation.h"

namespace engine::physics::detail {

namespace {

struct RayCallback final : btCollisionWorld::RayResultCallback {
    RayCallback(int mask, bool triggers) : mask_(mask), triggers_(triggers) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        BodyRecord* r = recordOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (!r || r->colliders.empty()) return false;
        return triggers_ || r->kind != RecordKind::Trigger;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& res, bool normalInWorldSpace) override {
        if (res.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        BodyRecord* r = recordOf(res.m_collisionObject);
        if (!r) return m_closestHitFraction;
        int index = r->compound && res.m_localShapeInfo ? res.m_localShapeInfo->m_triangleIndex : 0;
        if (index < 0 || size_t(index) >= r->colliders.size()) return m_closestHitFraction;
        const ColliderEntry& e = r->colliders[size_t(index)];
        if (!(layerBit(e.collider->gameObject().layer()) & mask_)) return m_closestHitFraction;
        m_closestHitFraction = res.m_hitFraction;
        m_collisionObject = res.m_collisionObject;
        collider = e.collider;
        normal = normalInWorldSpace
                     ? res.m_hitNormalLocal
                     : res.m_collisionObject->getWorldTransform().getBasis() * res.m_hitNormalLocal;
        return res.m_hitFraction;
    }
    int mask_;
    bool triggers_;
    Collider* collider = nullptr;
    btVector3 normal{0, 0, 0};
};

// Whether the segment from `from` to `from + delta` passes through the box (edges included). A
// little slack on each side keeps a ray that grazes a face from being passed over by rounding.
bool segmentMeetsBox(const btVector3& from, const btVector3& delta, btVector3 lo, btVector3 hi) {
    const btVector3 slack(1e-3f, 1e-3f, 1e-3f);
    lo -= slack;
    hi += slack;
    float t0 = 0.f, t1 = 1.f;
    for (int a = 0; a < 3; ++a) {
        const float o = from[a], d = delta[a];
        if (std::abs(d) < 1e-12f) {
            if (o < lo[a] || o > hi[a]) return false;
            continue;
        }
        float ta = (lo[a] - o) / d, tb = (hi[a] - o) / d;
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t1 < t0) return false;
    }
    return true;
}

}  // namespace

bool Simulation::raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance,
                         int mask) {
    if (!finite(origin) || !finite(direction) || std::isnan(maxDistance)) {
        log::warn("raycast: the origin, direction and distance must be numbers");
        return false;
    }
    float len = glm::length(direction);
    if (!(len > 1e-12f) || !std::isfinite(len)) {
        log::warn("raycast: the direction must not be zero");
        return false;
    }
    if (maxDistance < 0.f) {
        log::warn("raycast: the distance must not be negative");
        return false;
    }
    flush();
    Vec3 dir = direction / len;
    // Bullet wants a finite segment: end it just past the bounds of everything there is.
    btVector3 mn, mx;
    broadphase_.getBroadphaseAabb(mn, mx);
    float tEnter = 0.f, tExit = std::numeric_limits<float>::infinity();
    for (int a = 0; a < 3; ++a) {
        float o = origin[a], d = dir[a], lo = mn[a], hi = mx[a];
        if (std::abs(d) < 1e-12f) {
            if (o < lo || o > hi) return false;
            continue;
        }
        float t1 = (lo - o) / d, t2 = (hi - o) / d;
        if (t1 > t2) std::swap(t1, t2);
        tEnter = std::max(tEnter, t1);
        tExit = std::min(tExit, t2);
    }
    if (tExit < tEnter) return false;
    float reach = std::min(maxDistance, tExit + 1.f);
    if (!(reach > 0.f)) return false;
    btVector3 from = toBt(origin), to = toBt(origin + dir * reach);
    RayCallback cb(mask, queriesHitTriggers_);
    if (!boundsStale_) {
        dynamics_.rayTest(from, to, cb);
    } else {
        // After a step the broadphase still holds the bounds bodies had before it, so a body the
        // step carried away would be missed. Refreshing them here would rearrange Bullet's tree,
        // and the next steps would pair bodies in another order: a run with a query more (the
        // bot's aim) would play differently from the same run without it, and no replay would
        // follow. So every body is tested where it is, the broadphase left as it was.
        btTransform fromT = btTransform::getIdentity(), toT = btTransform::getIdentity();
        fromT.setOrigin(from);
        toT.setOrigin(to);
        // The shape's exact test is costly, and most bodies are nowhere near the ray: a look at the
        // box around each one where it is now passes over them without touching the broadphase.
        const btVector3 delta = to - from;
        const btCollisionObjectArray& all = dynamics_.getCollisionObjectArray();
        for (int i = 0; i < all.size(); ++i) {
            btCollisionObject* o = all[i];
            if (!o->getBroadphaseHandle() || !cb.needsCollision(o->getBroadphaseHandle())) continue;
            btVector3 lo, hi;
            o->getCollisionShape()->getAabb(o->getWorldTransform(), lo, hi);
            if (!segmentMeetsBox(from, delta, lo, hi)) continue;
            btCollisionWorld::rayTestSingle(fromT, toT, o, o->getCollisionShape(), o->getWorldTransform(),
                                            cb);
        }
    }
    if (!cb.collider) return false;
    hit.collider = cb.collider;
    hit.gameObject = &cb.collider->gameObject();
    hit.rigidbody = cb.collider->attachedRigidbody();
    hit.distance = cb.m_closestHitFraction * reach;
    hit.point = origin + dir * hit.distance;
    btVector3 n = cb.normal;
    hit.normal = n.length2() > 0 ? toVec(n.normalized()) : -dir;
    return true;
}

}  // namespace engine::physics::detail
