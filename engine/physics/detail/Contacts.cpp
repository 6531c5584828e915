// Contact tracking and reports. Beginnings are tracked per Bullet manifold, one per touching pair of
// child shapes: Bullet calls back when a manifold gains its first point and when it loses its last
// one. A new manifold becomes a candidate; just before the solver runs (so velocities are still those
// of the impact) each candidate whose nearest point is within kTouchDistance is reported once and
// dropped. A pair that stays in touch keeps its manifold and is not reported again; once its points
// are gone (separation beyond Bullet's breaking distance) the next touch is a new manifold and a new
// report. Reports go out after the step, each checked for liveness first.
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/detail/Convert.h"
#include "engine/physics/detail/Simulation.h"

namespace engine::physics::detail {

namespace {

// A manifold point this close (or overlapping) starts a touch; Bullet keeps points up to its
// breaking distance (0.02), which gives the hysteresis that keeps resting contacts from flickering.
constexpr float kTouchDistance = 0.005f;

BodyRecord* recordOfManifold(const btPersistentManifold* m) {
    BodyRecord* r = recordOf(m->getBody0());
    return r ? r : recordOf(m->getBody1());
}

void contactStarted(btPersistentManifold* const& m) {
    if (BodyRecord* r = recordOfManifold(m)) r->owner->candidates_.push_back({m});
}

void contactEnded(btPersistentManifold* const& m) {
    if (BodyRecord* r = recordOfManifold(m)) r->owner->dropCandidate(m);
}

void materialOf(const btCollisionObject* o, int index, btScalar& friction, btScalar& restitution) {
    friction = o->getFriction();
    restitution = o->getRestitution();
    if (BodyRecord* r = recordOf(o); r && r->compound && index >= 0 && size_t(index) < r->colliders.size()) {
        friction = r->colliders[size_t(index)].collider->friction();
        restitution = r->colliders[size_t(index)].collider->bounciness();
    }
}

// Compounds whose colliders differ in material combine per child shape.
bool contactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                  const btCollisionObjectWrapper* w1, int, int index1) {
    btScalar f0, r0, f1, r1;
    materialOf(w0->getCollisionObject(), index0, f0, r0);
    materialOf(w1->getCollisionObject(), index1, f1, r1);
    cp.m_combinedFriction = std::sqrt(std::max(btScalar(0), f0 * f1));
    cp.m_combinedRestitution = std::max(r0, r1);
    return true;
}

GameObject* bodyObjectOf(Collider& c) {
    RigidBody* b = c.attachedRigidbody();
    return b ? &b->gameObject() : &c.gameObject();
}

template <class F>
void sendTo(GameObject& o, F&& f) {
    if (!o.activeInHierarchy()) return;
    // Only the components there now; a handler may add more, or switch the object off.
    size_t n = o.components().size();
    for (size_t i = 0; i < n && i < o.components().size(); ++i) {
        Component* c = o.components()[i].get();
        if (c->isActiveAndEnabled()) f(*c);
        if (!o.activeInHierarchy()) return;
    }
}

}  // namespace

void installContactCallbacks() {
    gContactStartedCallback = &contactStarted;
    gContactEndedCallback = &contactEnded;
    gContactAddedCallback = &contactAdded;
}

void HookedWorld::releaseSweptManifoldsOf(const btCollisionObject* object) {
    for (int i = m_predictiveManifolds.size() - 1; i >= 0; --i) {
        btPersistentManifold* m = m_predictiveManifolds[i];
        if (m->getBody0() != object && m->getBody1() != object) continue;
        m_predictiveManifolds.swap(i, m_predictiveManifolds.size() - 1);
        m_predictiveManifolds.pop_back();
        m_dispatcher1->releaseManifold(m);
    }
}

void HookedWorld::removeRigidBody(btRigidBody* body) {
    releaseSweptManifoldsOf(body);
    btDiscreteDynamicsWorld::removeRigidBody(body);
}

void HookedWorld::removeCollisionObject(btCollisionObject* object) {
    releaseSweptManifoldsOf(object);
    btDiscreteDynamicsWorld::removeCollisionObject(object);
}

void HookedWorld::solveConstraints(btContactSolverInfo& info) {
    sim_.collectNewContacts();
    btDiscreteDynamicsWorld::solveConstraints(info);
}

void Simulation::dropCandidate(btPersistentManifold* m) {
    auto it = std::find_if(candidates_.begin(), candidates_.end(),
                           [m](const Candidate& c) { return c.manifold == m; });
    if (it != candidates_.end()) {
        *it = candidates_.back();
        candidates_.pop_back();
    }
}

// Runs inside the step, after collision detection and before the solver, so velocities are still
// those before any push. Bullet's solver already acts on a contact that is near but not yet
// touching, so the speed a pending pair had then is the impact speed, if it was closing faster.
void Simulation::collectNewContacts() {
    size_t keep = 0;
    for (size_t i = 0; i < candidates_.size(); ++i) {
        Candidate& cand = candidates_[i];
        const btPersistentManifold& m = *cand.manifold;
        int n = m.getNumContacts();
        if (n == 0) continue;
        int nearest = 0;
        for (int j = 1; j < n; ++j)
            if (m.getContactPoint(j).getDistance() < m.getContactPoint(nearest).getDistance()) nearest = j;
        const btManifoldPoint& pt = m.getContactPoint(nearest);
        btVector3 p = (pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * btScalar(0.5);
        Vec3 relVel = velocityAt(m.getBody0(), p) - velocityAt(m.getBody1(), p);
        Vec3 normal = toVec(pt.m_normalWorldOnB);
        if (pt.getDistance() > kTouchDistance) {
            cand.relVel = relVel;  // near but not yet touching
            cand.seen = true;
            candidates_[keep++] = cand;
            continue;
        }
        if (cand.seen && glm::dot(cand.relVel, normal) < glm::dot(relVel, normal)) relVel = cand.relVel;
        report(m, pt, toVec(p), normal, relVel);
    }
    candidates_.resize(keep);
}

Collider* Simulation::colliderAt(BodyRecord& r, int index) {
    if (!r.compound) return r.colliders.empty() ? nullptr : r.colliders[0].collider;
    return index >= 0 && size_t(index) < r.colliders.size() ? r.colliders[size_t(index)].collider : nullptr;
}

Vec3 Simulation::velocityAt(const btCollisionObject* o, const btVector3& p) {
    const btRigidBody* rb = btRigidBody::upcast(o);
    return rb ? toVec(rb->getVelocityInLocalPoint(p - rb->getCenterOfMassPosition())) : Vec3(0.f);
}

void Simulation::report(const btPersistentManifold& m, const btManifoldPoint& pt, const Vec3& point,
                        const Vec3& normal, const Vec3& relVel) {
    BodyRecord* r0 = recordOf(m.getBody0());
    BodyRecord* r1 = recordOf(m.getBody1());
    if (!r0 || !r1 || r0 == r1) return;
    Collider* c0 = colliderAt(*r0, pt.m_index0);
    Collider* c1 = colliderAt(*r1, pt.m_index1);
    if (!c0 || !c1) return;
    bool t0 = r0->kind == RecordKind::Trigger, t1 = r1->kind == RecordKind::Trigger;
    if (t0 && t1) return;
    Report rep;
    if (t0 || t1) {
        rep.trigger = true;
        rep.a = t0 ? c0 : c1;
        rep.b = t0 ? c1 : c0;
    } else {
        rep.a = c0;
        rep.b = c1;
        rep.point = point;
        rep.normal = normal;
        rep.relVel = relVel;
    }
    rep.ha = rep.a->handle();
    rep.hb = rep.b->handle();
    if (!rep.trigger) {
        rep.tagA = rep.a->gameObject().tag();
        rep.tagB = rep.b->gameObject().tag();
    }
    reports_.push_back(std::move(rep));
}

bool Simulation::alive(Collider* c, Handle h) const {
    return world_ && world_->resolveComponent(h) == c && !c->destroyed();
}
void Simulation::deliverContact(Collider* self, Handle hs, Collider* other, Handle ho, const Report& rep,
                                const std::string& otherTag, float sign) {
    if (!alive(self, hs) || !alive(other, ho)) return;
    Collision col;
    col.collider = other;
    col.gameObject = &other->gameObject();
    col.body = bodyObjectOf(*other);
    col.tag = otherTag;
    col.point = rep.point;
    col.normal = rep.normal * sign;
    col.relativeVelocity = rep.relVel * sign;
    GameObject* own = &self->gameObject();
    sendTo(*own, [&](Component& c) { c.onCollisionEnter(col); });
    if (!alive(self, hs) || !alive(other, ho)) return;
    GameObject* bodyObject = bodyObjectOf(*self);
    if (bodyObject != own) sendTo(*bodyObject, [&](Component& c) { c.onCollisionEnter(col); });
}

void Simulation::deliver() {
    for (size_t i = 0; i < reports_.size(); ++i) {
        const Report& rep = reports_[i];
        ++stats_.contactsReported;
        if (!alive(rep.a, rep.ha) || !alive(rep.b, rep.hb)) continue;
        // Collected before an earlier report's handler asked for a removal: that side has
        // left the simulation, and this contact never happened.
        if (leaving(rep.a->gameObject()) || leaving(rep.b->gameObject())) continue;
        if (rep.trigger) {
            sendTo(rep.a->gameObject(), [&](Component& c) {
                if (alive(rep.b, rep.hb)) c.onTriggerEnter(*rep.b);
            });
        } else {
            deliverContact(rep.a, rep.ha, rep.b, rep.hb, rep, rep.tagB, 1.f);
            deliverContact(rep.b, rep.hb, rep.a, rep.ha, rep, rep.tagA, -1.f);
        }
    }
    reports_.clear();
}

}  // namespace engine::physics::detail
