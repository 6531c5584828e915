// The Bullet side of the physics module: simulation records, stepping, contact tracking, ray casts,
// and the parts of RigidBody and Collider that talk to the simulation.
//
// Every collider lives in one record, a Bullet rigid body: the compound of a RigidBody (all its
// colliders), a static collider of its own, or a trigger of its own (a trigger never joins a
// compound, since Bullet's "no contact response" is per object, not per child shape). Records are
// (re)built lazily: changes mark them dirty and the next flush (start of a step, or a query) builds
// them, in the order they were marked, so creation order is simulation order.
//
// Contact beginnings are tracked per Bullet manifold, one per touching pair of child shapes: Bullet
// calls back when a manifold gains its first point and when it loses its last one. A new manifold
// becomes a candidate; just before the solver runs (so velocities are still those of the impact)
// each candidate whose nearest point is within kTouchDistance is reported once and dropped. A pair
// that stays in touch keeps its manifold and is not reported again; once its points are gone
// (separation beyond Bullet's breaking distance) the next touch is a new manifold and a new report.
#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/detail/Tuning.h"

namespace engine::physics {
namespace detail {

namespace {

// A manifold point this close (or overlapping) starts a touch; Bullet keeps points up to its
// breaking distance (0.02), which gives the hysteresis that keeps resting contacts from flickering.
constexpr float kTouchDistance = 0.005f;
constexpr float kMinHalfExtent = 1e-3f;  // shapes scaled to nothing keep a sliver of size
constexpr float kBoxMargin = 0.04f;      // Bullet's default, kept inside the box

btVector3 toBt(const Vec3& v) {
    return {v.x, v.y, v.z};
}
btQuaternion toBt(const Quat& q) {
    return {q.x, q.y, q.z, q.w};
}
Vec3 toVec(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
Quat toQuat(const btQuaternion& q) {
    return Quat(q.w(), q.x(), q.y(), q.z());
}

bool finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool finite(const Quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

btScalar combinedFriction(const btCollisionObject* a, const btCollisionObject* b) {
    return std::sqrt(std::max(btScalar(0), a->getFriction() * b->getFriction()));
}
btScalar combinedRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return std::max(a->getRestitution(), b->getRestitution());
}

}  // namespace

void configureWorld(btDiscreteDynamicsWorld& world) {
    world.setGravity(btVector3(0, kGravityY, 0));
    // Sleeping and static objects keep their boxes; whatever moves them outside a step refreshes them.
    world.setForceUpdateAllAabbs(false);
    gCalculateCombinedFrictionCallback = &combinedFriction;
    gCalculateCombinedRestitutionCallback = &combinedRestitution;
}

void configureCcd(btRigidBody& body, float innerRadius) {
    // Below the sphere's own radius per step there is nothing to jump over; the swept sphere stays
    // a little inside the shape so that it never stops the body short of a real touch.
    body.setCcdMotionThreshold(innerRadius);
    body.setCcdSweptSphereRadius(innerRadius * 0.9f);
}

enum class RecordKind : uint8_t { Dynamic, Kinematic, Static, Trigger };

struct Pose {
    Vec3 position{0.f};
    Quat rotation{1.f, 0.f, 0.f, 0.f};
    Vec3 scale{1.f};
    bool operator==(const Pose& o) const {
        return position == o.position && rotation == o.rotation && scale == o.scale;
    }
};

Pose readPose(const Transform& t) {
    return {t.position(), t.rotation(), t.lossyScale()};
}

// What change detection compares: a root object's values as stored, with no arithmetic to redo
// every step; the derived world pose for an object under a parent.
Pose poseKey(const Transform& t) {
    if (!t.parent()) return {t.localPosition(), t.localRotation(), t.localScale()};
    return readPose(t);
}

// A shape after scaling: Box half extents; Sphere (r); Cylinder (r, half height); Capsule (r, half
// of the straight part). Shapes with the same key are shared.
struct ShapeKey {
    ShapeKind kind = ShapeKind::Box;
    float a = 0.f, b = 0.f, c = 0.f;
    bool operator==(const ShapeKey& o) const { return kind == o.kind && a == o.a && b == o.b && c == o.c; }
};

struct ShapeKeyHash {
    size_t operator()(const ShapeKey& k) const {
        auto bits = [](float f) {
            uint32_t u;
            std::memcpy(&u, &f, sizeof u);
            return size_t(u);
        };
        size_t h = size_t(k.kind);
        for (float f : {k.a, k.b, k.c}) h = h * 1000003u ^ bits(f);
        return h;
    }
};

ShapeKey scaledKey(const ShapeDesc& d, const Vec3& objectScale) {
    Vec3 s = glm::abs(objectScale);
    ShapeKey k;
    k.kind = d.kind;
    switch (d.kind) {
        case ShapeKind::Box: {
            Vec3 h = glm::max(glm::abs(d.dims) * s * 0.5f, Vec3(kMinHalfExtent));
            k.a = h.x, k.b = h.y, k.c = h.z;
            break;
        }
        case ShapeKind::Sphere:
            k.a = std::max(std::abs(d.dims.x) * std::max({s.x, s.y, s.z}), kMinHalfExtent);
            break;
        case ShapeKind::Cylinder:
            k.a = std::max(std::abs(d.dims.x) * std::max(s.x, s.z), kMinHalfExtent);
            k.b = std::max(std::abs(d.dims.y) * s.y * 0.5f, kMinHalfExtent);
            break;
        case ShapeKind::Capsule:
            k.a = std::max(std::abs(d.dims.x) * std::max(s.x, s.z), kMinHalfExtent);
            k.b = std::max(std::abs(d.dims.y) * s.y * 0.5f - k.a, 0.f);
            break;
    }
    return k;
}

// The radius of the largest sphere about the shape's centre that fits inside it.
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

struct ColliderEntry {
    Collider* collider = nullptr;
    GameObject* object = nullptr;      // the collider's object
    GameObject* parentSeen = nullptr;  // its parent when built; static and trigger records follow reparenting
    bool onChild = false;              // on a descendant of the record's object
    Mat4 chain{1.f};                   // local matrices from the collider's object up to the record's object
    ShapeKey key;
    btTransform inBody = btTransform::getIdentity();  // the shape's frame in the Bullet body's frame
};

class Simulation;

struct BodyRecord {
    Simulation* owner = nullptr;
    RecordKind kind = RecordKind::Static;
    GameObject* object = nullptr;  // whose transform places the record
    RigidBody* body = nullptr;     // the body (Dynamic, Kinematic) or a trigger's attached body
    std::vector<ColliderEntry> colliders;
    std::vector<BodyRecord*> triggers;  // trigger records attached to this body
    std::unique_ptr<btRigidBody> rb;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<btCollisionShape*> shapes;               // cached shapes this record holds
    btTransform comOffset = btTransform::getIdentity();  // object frame to Bullet body frame
    btTransform comOffsetInv = btTransform::getIdentity();
    bool hasComOffset = false;
    btVector3 unitInertia{0, 0, 0};        // compound inertia per unit mass
    btCollisionObject* ignored = nullptr;  // a trigger's own body, which it never reports
    Pose lastPose;
    size_t index = 0;  // in Simulation::records_
    bool inWorld = false;
    bool dirty = false;
    bool dead = false;
    bool hasChildColliders = false;
    bool badPoseWarned = false;
};

BodyRecord* recordOf(const btCollisionObject* o) {
    return o ? static_cast<BodyRecord*>(o->getUserPointer()) : nullptr;
}

namespace {

void contactStarted(btPersistentManifold* const& m);
void contactEnded(btPersistentManifold* const& m);
bool contactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                  const btCollisionObjectWrapper* w1, int, int index1);

class HookedWorld final : public btDiscreteDynamicsWorld {
  public:
    HookedWorld(btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s, btCollisionConfiguration* c,
                Simulation& sim)
        : btDiscreteDynamicsWorld(d, b, s, c), sim_(sim) {}
    void solveConstraints(btContactSolverInfo& info) override;

  private:
    Simulation& sim_;
};

struct Waker final : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* p) override {
        auto* o = static_cast<btCollisionObject*>(p->m_clientObject);
        if (!o->isStaticOrKinematicObject()) o->activate(true);
        return true;
    }
};

}  // namespace

struct Report {
    Collider* a = nullptr;  // the trigger, for a trigger report
    Collider* b = nullptr;
    Handle ha, hb;
    Vec3 point{0.f};
    Vec3 normal{0.f};        // towards a
    Vec3 relVel{0.f};        // a's velocity minus b's at the point
    std::string tagA, tagB;  // the colliders' objects' tags when the contact began
    bool trigger = false;
};

class Simulation {
  public:
    Simulation() {
        configureWorld(dynamics_);
        gContactStartedCallback = &contactStarted;
        gContactEndedCallback = &contactEnded;
        gContactAddedCallback = &contactAdded;
        records_.reserve(64);
        reports_.reserve(64);
        candidates_.reserve(64);
    }

    ~Simulation() {
        for (auto& r : records_) {
            if (r->inWorld) dynamics_.removeRigidBody(r->rb.get());
            r->inWorld = false;
            for (auto& e : r->colliders) {
                e.collider->record_ = nullptr;
                e.collider->physics_ = nullptr;
            }
            if (r->body && r->kind != RecordKind::Trigger) {
                r->body->record_ = nullptr;
                r->body->physics_ = nullptr;
            }
            releaseShapes(*r);
        }
        records_.clear();
        deadRecords_.clear();
        shapes_.clear();
    }

    void bind(World& w) {
        if (!world_) world_ = &w;
    }

    // ---- Records

    BodyRecord* createRecord(RecordKind kind, GameObject& object, RigidBody* body) {
        auto r = std::make_unique<BodyRecord>();
        r->owner = this;
        r->kind = kind;
        r->object = &object;
        r->body = body;
        r->index = records_.size();
        BodyRecord* p = r.get();
        records_.push_back(std::move(r));
        markDirty(*p);
        return p;
    }

    void markDirty(BodyRecord& r) {
        if (r.dirty) return;
        r.dirty = true;
        dirty_.push_back(&r);
    }

    void destroyRecord(BodyRecord& r) {
        if (r.inWorld) dynamics_.removeRigidBody(r.rb.get());
        r.inWorld = false;
        releaseShapes(r);
        if (r.kind == RecordKind::Trigger && r.body && r.body->record_) {
            auto& t = r.body->record_->triggers;
            t.erase(std::remove(t.begin(), t.end(), &r), t.end());
        }
        size_t i = r.index;
        std::unique_ptr<BodyRecord> owned = std::move(records_[i]);
        if (i + 1 != records_.size()) {
            records_[i] = std::move(records_.back());
            records_[i]->index = i;
        }
        records_.pop_back();
        owned->dead = true;
        // A record waiting in the dirty list stays allocated until the flush skips it.
        if (owned->dirty) deadRecords_.push_back(std::move(owned));
    }

    static RigidBody* nearestBody(GameObject& o) {
        for (GameObject* g = &o; g; g = g->parent())
            for (auto& c : g->components())
                if (auto* b = dynamic_cast<RigidBody*>(c.get()); b && b->record_ && !b->destroyed()) return b;
        return nullptr;
    }

    // Removal was asked for: the object (or an ancestor) goes at the end of the frame.
    static bool leaving(const GameObject& o) {
        for (const GameObject* g = &o; g; g = g->parent())
            if (g->destroyPending()) return true;
        return false;
    }

    void home(Collider& c) {
        if (leaving(c.gameObject())) return;
        RigidBody* b = nearestBody(c.gameObject());
        BodyRecord* r;
        if (c.isTrigger()) {
            r = createRecord(RecordKind::Trigger, c.gameObject(), b);
            if (b) b->record_->triggers.push_back(r);
        } else if (b) {
            r = b->record_;
            markDirty(*r);
        } else {
            r = createRecord(RecordKind::Static, c.gameObject(), nullptr);
        }
        ColliderEntry e;
        e.collider = &c;
        e.object = &c.gameObject();
        e.parentSeen = c.gameObject().parent();
        r->colliders.push_back(e);
        c.record_ = r;
    }

    void unhome(Collider& c) {
        BodyRecord* r = c.record_;
        if (!r) return;
        c.record_ = nullptr;
        auto& list = r->colliders;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const ColliderEntry& e) { return e.collider == &c; }),
                   list.end());
        if (r->kind == RecordKind::Static || r->kind == RecordKind::Trigger)
            destroyRecord(*r);
        else
            markDirty(*r);
    }

    void rehome(Collider& c) {
        unhome(c);
        home(c);
    }

    void addBody(RigidBody& b) {
        if (leaving(b.gameObject())) return;
        BodyRecord* r =
            createRecord(b.isKinematic() ? RecordKind::Kinematic : RecordKind::Dynamic, b.gameObject(), &b);
        b.record_ = r;
        adopt(b.gameObject(), b);
    }

    // Colliders under a body that switched on move into it (from static records or an outer body).
    void adopt(GameObject& o, RigidBody& b) {
        for (size_t i = 0; i < o.components().size(); ++i)
            if (auto* c = dynamic_cast<Collider*>(o.components()[i].get()); c && c->record_)
                if (c->record_->body != &b && nearestBody(c->gameObject()) == &b) rehome(*c);
        for (auto* child : o.children()) adopt(*child, b);
    }

    void removeBody(RigidBody& b) {
        BodyRecord* r = b.record_;
        if (!r) return;
        if (r->rb && r->kind == RecordKind::Dynamic) {
            b.velocity_ = toVec(r->rb->getLinearVelocity());
            b.angularVelocity_ = toVec(r->rb->getAngularVelocity());
        }
        std::vector<Collider*> cols;
        for (auto& e : r->colliders) cols.push_back(e.collider);
        std::vector<Collider*> trigs;
        for (auto* t : r->triggers)
            for (auto& e : t->colliders) trigs.push_back(e.collider);
        b.record_ = nullptr;
        r->colliders.clear();
        r->triggers.clear();
        destroyRecord(*r);
        // Colliders still switched on fall to an outer body or become static; those whose object is
        // being switched off get their own onDisable next and need nothing.
        for (auto* c : cols) {
            c->record_ = nullptr;
            if (c->isActiveAndEnabled()) home(*c);
        }
        for (auto* c : trigs) {
            if (c->record_ && c->record_->body == &b) c->record_->body = nullptr;
            if (c->isActiveAndEnabled())
                rehome(*c);
            else
                unhome(*c);
        }
    }

    // Takes everything in the subtree out of the simulation; home() and addBody() keep it out until
    // the removal happens. Bodies go first, so their colliders do not fall back to static records.
    void retire(GameObject& o) {
        std::vector<GameObject*> order{&o};
        for (size_t i = 0; i < order.size(); ++i)
            for (auto* k : order[i]->children()) order.push_back(k);
        for (auto* x : order)
            for (auto& c : x->components())
                if (auto* b = dynamic_cast<RigidBody*>(c.get()); b && b->record_) removeBody(*b);
        for (auto* x : order)
            for (auto& c : x->components())
                if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->record_) unhome(*col);
    }

    // A body that goes without onDisable (not in normal use): its colliders are left without a home.
    void forgetBody(RigidBody& b) {
        BodyRecord* r = b.record_;
        if (!r) return;
        for (auto& e : r->colliders) e.collider->record_ = nullptr;
        for (auto* t : r->triggers) {
            t->body = nullptr;
            if (t->ignored && t->rb) t->rb->setIgnoreCollisionCheck(t->ignored, false);
            t->ignored = nullptr;
            markDirty(*t);
        }
        r->colliders.clear();
        r->triggers.clear();
        b.record_ = nullptr;
        destroyRecord(*r);
    }

    // ---- Shapes

    btCollisionShape* acquire(const ShapeKey& k) {
        auto [it, fresh] = shapes_.try_emplace(k);
        CachedShape& e = it->second;
        if (fresh) {
            e.key = k;
            switch (k.kind) {
                case ShapeKind::Box: {
                    auto* s = new btBoxShape(btVector3(k.a, k.b, k.c));
                    float m = std::min({k.a, k.b, k.c});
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
            e.shape->setUserPointer(&e);
        }
        ++e.refs;
        return e.shape.get();
    }

    void releaseShapes(BodyRecord& r) {
        for (auto* s : r.shapes) {
            auto* e = static_cast<CachedShape*>(s->getUserPointer());
            if (--e->refs == 0) shapes_.erase(e->key);
        }
        r.shapes.clear();
        r.compound.reset();
    }

    // ---- Building

    void flush() {
        if (dirty_.empty()) return;
        // build() never marks records, so the list is stable while it runs.
        for (size_t i = 0; i < dirty_.size(); ++i) {
            BodyRecord* r = dirty_[i];
            if (r->dead) continue;
            r->dirty = false;
            build(*r);
        }
        dirty_.clear();
        deadRecords_.clear();
    }

    // Each collider's scaled shape key and its frame relative to the record's object.
    void frameColliders(BodyRecord& r, const Pose& pose) {
        const Quat invFrame = glm::inverse(pose.rotation);
        r.hasChildColliders = false;
        for (auto& e : r.colliders) {
            Collider& c = *e.collider;
            GameObject& co = c.gameObject();
            e.object = &co;
            e.parentSeen = co.parent();
            Vec3 scale = co.transform().lossyScale();
            e.key = scaledKey(c.shape(), scale);
            Vec3 lpos;
            Quat lrot(1.f, 0.f, 0.f, 0.f);
            if (&co == r.object) {
                e.onChild = false;
                lpos = c.center() * scale;
            } else {
                e.onChild = true;
                r.hasChildColliders = true;
                chainMatrix(co, *r.object, e.chain);
                lpos = invFrame * (co.transform().transformPoint(c.center()) - pose.position);
                lrot = glm::normalize(invFrame * co.transform().rotation());
            }
            e.inBody = btTransform(toBt(lrot), toBt(lpos));  // relative to the object until the layout below
        }
    }

    // A dynamic compound: centre of mass and principal axes from the shapes' volumes; the children
    // move into the principal frame. Returns the inertia for `mass`.
    btVector3 principalLayout(BodyRecord& r, float mass) {
        massScratch_.clear();
        float total = 0.f;
        for (auto& e : r.colliders) total += volumeOf(e.key);
        for (auto& e : r.colliders)
            massScratch_.push_back(total > 0.f ? volumeOf(e.key) / total : 1.f / float(r.colliders.size()));
        btTransform principal;
        r.compound->calculatePrincipalAxisTransform(massScratch_.data(), principal, r.unitInertia);
        btTransform inv = principal.inverse();
        for (int i = 0; i < int(r.colliders.size()); ++i) {
            r.colliders[i].inBody = inv * r.colliders[i].inBody;
            r.compound->updateChildTransform(i, r.colliders[i].inBody, false);
        }
        r.compound->recalculateLocalAabb();
        r.comOffset = principal;
        return r.unitInertia * mass;
    }

    // The shapes of a record in the world follow a new scale (or a moved child collider) without
    // the body leaving the world: its contacts carry on, so a contact that goes on while an object
    // shrinks is not reported again. Anything more than new sizes and frames is rebuilt instead.
    void reshape(BodyRecord& r) {
        const size_t n = r.colliders.size();
        const bool fits = r.inWorld && n > 0 && (n > 1) == bool(r.compound) &&
                          (!r.compound || r.compound->getNumChildShapes() == int(n));
        if (!fits) {
            markDirty(r);
            return;
        }
        Transform& t = r.object->transform();
        Pose pose = readPose(t);
        if (!finite(pose.position) || !finite(pose.rotation) || !finite(pose.scale)) {
            warnBadPose(r);
            return;
        }
        btRigidBody& rb = *r.rb;
        const bool dynamic = r.kind == RecordKind::Dynamic;
        const float mass = dynamic ? r.body->mass_ : 0.f;
        btVector3 inertia(0, 0, 0);
        std::vector<btCollisionShape*> old;
        old.swap(r.shapes);
        frameColliders(r, pose);
        r.comOffset.setIdentity();
        if (n == 1) {
            ColliderEntry& e = r.colliders[0];
            btCollisionShape* shape = acquire(e.key);
            r.shapes.push_back(shape);
            r.comOffset = e.inBody;
            e.inBody.setIdentity();
            // Same kind of shape, so the pair's collision algorithm and its manifold stay valid.
            rb.setCollisionShape(shape);
            if (dynamic) shape->calculateLocalInertia(mass, inertia);
        } else {
            btCompoundShapeChild* children = r.compound->getChildList();
            for (size_t i = 0; i < n; ++i) {
                btCollisionShape* s = acquire(r.colliders[i].key);
                r.shapes.push_back(s);
                // Swapped in place: a revision change would make Bullet drop the children's contacts.
                children[i].m_childShape = s;
                children[i].m_childMargin = s->getMargin();
                r.compound->updateChildTransform(int(i), r.colliders[i].inBody, false);
            }
            r.compound->recalculateLocalAabb();
            if (dynamic) inertia = principalLayout(r, mass);
        }
        for (auto* s : old) {
            auto* e = static_cast<CachedShape*>(s->getUserPointer());
            if (--e->refs == 0) shapes_.erase(e->key);
        }
        r.hasComOffset = !(r.comOffset == btTransform::getIdentity());
        r.comOffsetInv = r.comOffset.inverse();
        if (dynamic) {
            rb.setMassProps(mass, inertia);
            rb.updateInertiaTensor();
            setCcd(r);
        }
        const btTransform bt = btTransform(toBt(pose.rotation), toBt(pose.position)) * r.comOffset;
        r.lastPose = poseKey(t);
        if (dynamic) {
            rb.setCenterOfMassTransform(bt);  // keeps its velocities
            rb.activate(true);
        } else {
            if (r.kind == RecordKind::Static) {
                Waker w;
                if (auto* h = rb.getBroadphaseHandle()) broadphase_.aabbTest(h->m_aabbMin, h->m_aabbMax, w);
            }
            rb.setWorldTransform(bt);
            rb.setInterpolationWorldTransform(bt);
        }
        dynamics_.updateSingleAabb(&rb);
        if (r.kind == RecordKind::Static) wakeAround(rb);
    }

    void build(BodyRecord& r) {
        btVector3 lin(0, 0, 0), ang(0, 0, 0);
        bool fresh = !r.rb;
        if (r.rb) {
            lin = r.rb->getLinearVelocity();
            ang = r.rb->getAngularVelocity();
        } else if (r.body && r.kind == RecordKind::Dynamic) {
            lin = toBt(r.body->velocity_);
            ang = toBt(r.body->angularVelocity_);
        }
        if (r.inWorld) dynamics_.removeRigidBody(r.rb.get());
        r.inWorld = false;
        releaseShapes(r);

        Transform& t = r.object->transform();
        Pose pose = readPose(t);
        r.lastPose = poseKey(t);
        if (!finite(pose.position) || !finite(pose.rotation) || !finite(pose.scale)) {
            warnBadPose(r);
            return;  // stays out of the simulation until its transform is sane again
        }
        r.badPoseWarned = false;

        frameColliders(r, pose);

        const bool dynamic = r.kind == RecordKind::Dynamic;
        const float mass = dynamic ? r.body->mass_ : 0.f;
        btCollisionShape* shape;
        btVector3 inertia(0, 0, 0);
        r.comOffset.setIdentity();
        if (r.colliders.empty()) {
            shape = &emptyShape_;
            r.unitInertia = btVector3(0.1f, 0.1f, 0.1f);  // a ball of radius 0.5
            inertia = r.unitInertia * mass;
        } else if (r.colliders.size() == 1) {
            // One shape: no compound; the body's frame sits at the shape's centre.
            ColliderEntry& e = r.colliders[0];
            shape = acquire(e.key);
            r.shapes.push_back(shape);
            r.comOffset = e.inBody;
            e.inBody.setIdentity();
            if (dynamic) shape->calculateLocalInertia(mass, inertia);
        } else {
            r.compound = std::make_unique<btCompoundShape>(true, int(r.colliders.size()));
            for (auto& e : r.colliders) {
                btCollisionShape* s = acquire(e.key);
                r.shapes.push_back(s);
                r.compound->addChildShape(e.inBody, s);
            }
            if (dynamic) inertia = principalLayout(r, mass);
            shape = r.compound.get();
        }
        r.hasComOffset = !(r.comOffset == btTransform::getIdentity());
        r.comOffsetInv = r.comOffset.inverse();

        if (!r.rb) {
            btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, shape, inertia);
            r.rb = std::make_unique<btRigidBody>(ci);
            r.rb->setUserPointer(&r);
        } else {
            r.rb->setCollisionShape(shape);
            r.rb->setMassProps(mass, inertia);
        }
        btRigidBody& rb = *r.rb;

        int flags =
            rb.getCollisionFlags() &
            ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
              btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
        switch (r.kind) {
            case RecordKind::Dynamic:
                break;
            case RecordKind::Kinematic:
                flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
                break;
            case RecordKind::Static:
                flags |= btCollisionObject::CF_STATIC_OBJECT;
                break;
            case RecordKind::Trigger:
                flags |=
                    btCollisionObject::CF_NO_CONTACT_RESPONSE |
                    (r.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT);
                break;
        }
        if (!r.colliders.empty()) {
            const Collider& first = *r.colliders[0].collider;
            rb.setFriction(first.friction());
            rb.setRestitution(first.bounciness());
            for (auto& e : r.colliders)
                if (e.collider->friction() != first.friction() ||
                    e.collider->bounciness() != first.bounciness())
                    flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
        }
        rb.setCollisionFlags(flags);
        if (dynamic) {
            rb.setDamping(dampingFromDrag(r.body->drag_), dampingFromDrag(r.body->angularDrag_));
            setGravityOf(r);
            setCcd(r);
        }

        rb.setCenterOfMassTransform(btTransform(toBt(pose.rotation), toBt(pose.position)) * r.comOffset);
        if (dynamic) {
            rb.setLinearVelocity(lin);
            rb.setAngularVelocity(ang);
            if (fresh) {
                rb.applyCentralForce(toBt(r.body->pendingForce_));
                rb.applyTorque(toBt(r.body->pendingTorque_));
                r.body->pendingForce_ = r.body->pendingTorque_ = Vec3(0.f);
            }
            rb.forceActivationState(ACTIVE_TAG);
            rb.setDeactivationTime(0);
        } else {
            rb.setLinearVelocity(btVector3(0, 0, 0));
            rb.setAngularVelocity(btVector3(0, 0, 0));
            if (r.kind == RecordKind::Kinematic || (r.kind == RecordKind::Trigger && r.body))
                rb.forceActivationState(DISABLE_DEACTIVATION);
        }

        using P = btBroadphaseProxy;
        int group = 0, mask = 0;
        switch (r.kind) {
            case RecordKind::Dynamic:
                group = P::DefaultFilter, mask = P::AllFilter;
                break;
            case RecordKind::Kinematic:
                group = P::KinematicFilter, mask = P::AllFilter ^ (P::StaticFilter | P::KinematicFilter);
                break;
            case RecordKind::Static:
                group = P::StaticFilter, mask = P::AllFilter ^ (P::StaticFilter | P::KinematicFilter);
                break;
            case RecordKind::Trigger:
                group = P::SensorTrigger;
                mask = P::DefaultFilter | P::KinematicFilter | (r.body ? int(P::StaticFilter) : 0);
                break;
        }
        if (r.colliders.empty()) group = mask = 0;  // a bare body falls but touches nothing
        if (r.ignored) rb.setIgnoreCollisionCheck(r.ignored, false);
        r.ignored = nullptr;
        if (r.kind == RecordKind::Trigger && r.body && r.body->record_ && r.body->record_->rb) {
            r.ignored = r.body->record_->rb.get();
            rb.setIgnoreCollisionCheck(r.ignored, true);
        }
        dynamics_.addRigidBody(&rb, group, mask);
        r.inWorld = true;
        if (r.kind == RecordKind::Static || (r.kind == RecordKind::Trigger && !r.body)) wakeAround(rb);
    }

    static bool chainMatrix(GameObject& from, GameObject& to, Mat4& out) {
        Mat4 m(1.f);
        for (GameObject* g = &from; g != &to; g = g->parent()) {
            if (!g) return false;
            m = g->transform().localMatrix() * m;
        }
        out = m;
        return true;
    }

    // Bullet sweeps only a body with one convex shape; a compound keeps discrete steps.
    static void setCcd(BodyRecord& r) {
        float inner = 0.f;
        if (r.colliders.size() == 1) inner = innerRadiusOf(r.colliders[0].key);
        if (inner > 0.f)
            configureCcd(*r.rb, inner);
        else
            r.rb->setCcdMotionThreshold(0.f);
    }

    void setGravityOf(BodyRecord& r) {
        btRigidBody& rb = *r.rb;
        if (r.body->useGravity_) {
            rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            rb.setGravity(dynamics_.getGravity());
        } else {
            rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            rb.setGravity(btVector3(0, 0, 0));
        }
    }

    void warnBadPose(BodyRecord& r) {
        if (r.badPoseWarned) return;
        r.badPoseWarned = true;
        log::warn(
            "'{}' has a position, rotation or scale that is not a finite number; physics leaves it where it "
            "was",
            r.object->name());
    }

    void wakeAround(btRigidBody& rb) {
        btVector3 mn, mx;
        rb.getCollisionShape()->getAabb(rb.getWorldTransform(), mn, mx);
        Waker w;
        broadphase_.aabbTest(mn, mx, w);
    }

    // ---- Following transforms

    // Puts a record where its object now is. A teleport moves without the motion counting as speed.
    void moveRecord(BodyRecord& r, bool teleport) {
        const Transform& t = r.object->transform();
        btTransform bt = btTransform(toBt(t.rotation()), toBt(t.position()));
        if (r.hasComOffset) bt = bt * r.comOffset;
        btRigidBody& rb = *r.rb;
        r.lastPose = poseKey(t);
        const bool follower = r.kind == RecordKind::Kinematic || (r.kind == RecordKind::Trigger && r.body);
        if (r.kind == RecordKind::Dynamic) {
            rb.setCenterOfMassTransform(bt);
            rb.activate(true);
            if (teleport) dynamics_.updateSingleAabb(&rb);
        } else if (follower) {
            // The step turns the move into the kinematic body's velocity, so it pushes properly.
            rb.setWorldTransform(bt);
            if (teleport) {
                rb.setInterpolationWorldTransform(bt);
                dynamics_.updateSingleAabb(&rb);
            }
        } else {
            // A moved static collider: wake whatever rested on it at either place.
            Waker w;
            if (auto* h = rb.getBroadphaseHandle()) broadphase_.aabbTest(h->m_aabbMin, h->m_aabbMax, w);
            rb.setWorldTransform(bt);
            rb.setInterpolationWorldTransform(bt);
            dynamics_.updateSingleAabb(&rb);
            wakeAround(rb);
        }
    }

    void syncTransforms() {
        for (size_t i = 0; i < records_.size(); ++i) {
            BodyRecord& r = *records_[i];
            if (r.dirty) continue;  // built from the transforms as they are then
            Pose now = poseKey(r.object->transform());
            if (!(now == r.lastPose)) {
                if (!finite(now.position) || !finite(now.rotation) || !finite(now.scale)) {
                    warnBadPose(r);
                    continue;
                }
                r.badPoseWarned = false;
                if (!r.inWorld) {
                    markDirty(r);
                    continue;
                }
                if (now.scale != r.lastPose.scale) {
                    reshape(r);  // moves it too
                    continue;
                }
                moveRecord(r, false);
            }
            if (r.hasChildColliders) {
                bool moved = false, left = false;
                for (auto& e : r.colliders) {
                    if (!e.onChild) continue;
                    Mat4 m;
                    if (!chainMatrix(*e.object, *r.object, m)) {
                        rehomeScratch_.push_back(e.collider);  // moved out from under the body
                        left = true;
                    } else if (m != e.chain) {
                        moved = true;
                    }
                }
                if (moved && !left) reshape(r);
            } else if ((r.kind == RecordKind::Static || r.kind == RecordKind::Trigger) &&
                       r.colliders[0].object->parent() != r.colliders[0].parentSeen) {
                rehomeScratch_.push_back(r.colliders[0].collider);  // reparented: maybe under a body now
            }
        }
        if (!rehomeScratch_.empty()) {
            for (auto* c : rehomeScratch_)
                if (c->record_) rehome(*c);
            rehomeScratch_.clear();
        }
        flush();
    }

    static void writePose(BodyRecord& r) {
        btTransform t = r.rb->getWorldTransform();
        if (r.hasComOffset) t = t * r.comOffsetInv;
        Transform& tr = r.object->transform();
        Vec3 p = toVec(t.getOrigin());
        Quat q = toQuat(t.getRotation());
        if (!r.object->parent()) {
            tr.setLocalPosition(p);
            tr.setLocalRotation(q);
        } else {
            tr.setPositionAndRotation(p, q);
        }
        r.lastPose = poseKey(tr);
    }

    // Parents before children, so a body under another moving body lands where Bullet put it.
    void writeBack() {
        nestedScratch_.clear();
        int deepest = 0;
        for (auto& rp : records_) {
            BodyRecord& r = *rp;
            if (r.kind != RecordKind::Dynamic || !r.inWorld || !r.rb->isActive()) continue;
            if (!r.object->parent()) {
                writePose(r);
                continue;
            }
            int depth = 0;
            for (GameObject* g = r.object->parent(); g; g = g->parent()) ++depth;
            deepest = std::max(deepest, depth);
            nestedScratch_.push_back({&r, depth});
        }
        for (int d = 1; d <= deepest; ++d)
            for (auto& [r, depth] : nestedScratch_)
                if (depth == d) writePose(*r);
    }

    // ---- Contacts

    void dropCandidate(btPersistentManifold* m) {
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
    void collectNewContacts() {
        size_t keep = 0;
        for (size_t i = 0; i < candidates_.size(); ++i) {
            Candidate& cand = candidates_[i];
            const btPersistentManifold& m = *cand.manifold;
            int n = m.getNumContacts();
            if (n == 0) continue;
            int nearest = 0;
            for (int j = 1; j < n; ++j)
                if (m.getContactPoint(j).getDistance() < m.getContactPoint(nearest).getDistance())
                    nearest = j;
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

    static Collider* colliderAt(BodyRecord& r, int index) {
        if (!r.compound) return r.colliders.empty() ? nullptr : r.colliders[0].collider;
        return index >= 0 && size_t(index) < r.colliders.size() ? r.colliders[size_t(index)].collider
                                                                : nullptr;
    }

    static Vec3 velocityAt(const btCollisionObject* o, const btVector3& p) {
        const btRigidBody* rb = btRigidBody::upcast(o);
        return rb ? toVec(rb->getVelocityInLocalPoint(p - rb->getCenterOfMassPosition())) : Vec3(0.f);
    }

    void report(const btPersistentManifold& m, const btManifoldPoint& pt, const Vec3& point,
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

    bool alive(Collider* c, Handle h) const {
        return world_ && world_->resolveComponent(h) == c && !c->destroyed();
    }

    static GameObject* bodyObjectOf(Collider& c) {
        RigidBody* b = c.attachedRigidbody();
        return b ? &b->gameObject() : &c.gameObject();
    }

    template <class F>
    static void sendTo(GameObject& o, F&& f) {
        if (!o.activeInHierarchy()) return;
        // Only the components there now; a handler may add more, or switch the object off.
        size_t n = o.components().size();
        for (size_t i = 0; i < n && i < o.components().size(); ++i) {
            Component* c = o.components()[i].get();
            if (c->isActiveAndEnabled()) f(*c);
            if (!o.activeInHierarchy()) return;
        }
    }

    void deliverContact(Collider* self, Handle hs, Collider* other, Handle ho, const Report& rep,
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

    void deliver() {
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

    // ---- Stepping

    void step(float dt) {
        if (!(dt > 0.f) || stepping_) return;
        auto t0 = std::chrono::steady_clock::now();
        stepping_ = true;
        syncTransforms();
        dynamics_.stepSimulation(dt, 0, dt);  // exactly one step of dt, no interpolation
        writeBack();
        deliver();
        stepping_ = false;
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++stats_.steps;
        stats_.lastStepMs = s * 1000.0;
        stats_.totalStepSeconds += s;
        stats_.bodies = records_.size();
    }

    // ---- Ray casts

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

    bool raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance, int mask) {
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
        dynamics_.rayTest(from, to, cb);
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

    // ---- State

    World* world_ = nullptr;
    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_{&config_};
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    HookedWorld dynamics_{&dispatcher_, &broadphase_, &solver_, &config_, *this};
    btSphereShape emptyShape_{0.5f};

    struct CachedShape {
        std::unique_ptr<btCollisionShape> shape;
        int refs = 0;
        ShapeKey key;
    };
    std::unordered_map<ShapeKey, CachedShape, ShapeKeyHash> shapes_;

    std::vector<std::unique_ptr<BodyRecord>> records_;
    std::vector<BodyRecord*> dirty_;
    std::vector<std::unique_ptr<BodyRecord>> deadRecords_;
    struct Candidate {
        btPersistentManifold* manifold;
        Vec3 relVel{0.f};  // at the last check while near
        bool seen = false;
    };
    std::vector<Candidate> candidates_;
    std::vector<Report> reports_;
    std::vector<Collider*> rehomeScratch_;
    std::vector<std::pair<BodyRecord*, int>> nestedScratch_;
    std::vector<btScalar> massScratch_;
    PhysicsStats stats_;
    bool queriesHitTriggers_ = false;
    bool stepping_ = false;
};

namespace {

void HookedWorld::solveConstraints(btContactSolverInfo& info) {
    sim_.collectNewContacts();
    btDiscreteDynamicsWorld::solveConstraints(info);
}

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

}  // namespace
}  // namespace detail

// ---- PhysicsWorld ------------------------------------------------------------------------------

struct PhysicsWorld::Impl : detail::Simulation {};

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld& PhysicsWorld::of(World& world) {
    PhysicsWorld* p = world.system<PhysicsWorld>();
    if (!p) p = &world.addSystem<PhysicsWorld>();
    p->impl_->bind(world);
    return *p;
}

void PhysicsWorld::fixedStep(float dt) {
    impl_->step(dt);
}

void PhysicsWorld::objectLeaving(GameObject& o) {
    impl_->retire(o);
}

Vec3 PhysicsWorld::gravity() const {
    return detail::toVec(impl_->dynamics_.getGravity());
}

void PhysicsWorld::setGravity(const Vec3& g) {
    if (!detail::finite(g)) {
        log::warn("physics: gravity must be finite numbers; it stays as it was");
        return;
    }
    impl_->dynamics_.setGravity(detail::toBt(g));
    // Bullet updates awake bodies only; sleeping ones must fall too once woken.
    for (auto& r : impl_->records_)
        if (r->kind == detail::RecordKind::Dynamic && r->rb) {
            impl_->setGravityOf(*r);
            if (r->inWorld) r->rb->activate(true);
        }
}

bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance,
                           int layerMask) {
    return impl_->raycast(origin, direction, hit, maxDistance, layerMask);
}

bool PhysicsWorld::queriesHitTriggers() const {
    return impl_->queriesHitTriggers_;
}
void PhysicsWorld::setQueriesHitTriggers(bool on) {
    impl_->queriesHitTriggers_ = on;
}
void PhysicsWorld::syncTransforms() {
    impl_->syncTransforms();
}
const PhysicsStats& PhysicsWorld::stats() const {
    return impl_->stats_;
}

// ---- RigidBody, simulation side ----------------------------------------------------------------

RigidBody::~RigidBody() {
    if (record_ && physics_) physics_->impl_->forgetBody(*this);
}

void RigidBody::onEnable() {
    physics_ = &PhysicsWorld::of(world());
    if (!record_) physics_->impl_->addBody(*this);
}

void RigidBody::onDisable() {
    if (physics_) physics_->impl_->removeBody(*this);
}

Vec3 RigidBody::velocity() const {
    return record_ && record_->rb ? detail::toVec(record_->rb->getLinearVelocity()) : velocity_;
}

void RigidBody::setVelocity(const Vec3& v) {
    if (!detail::finite(v)) {
        log::warn("'{}': velocity must be finite numbers; it stays as it was", gameObject().name());
        return;
    }
    velocity_ = v;
    if (record_ && record_->rb && record_->kind == detail::RecordKind::Dynamic) {
        record_->rb->setLinearVelocity(detail::toBt(v));
        if (record_->inWorld) record_->rb->activate(true);
    }
}

Vec3 RigidBody::angularVelocity() const {
    return record_ && record_->rb ? detail::toVec(record_->rb->getAngularVelocity()) : angularVelocity_;
}

void RigidBody::setAngularVelocity(const Vec3& w) {
    if (!detail::finite(w)) {
        log::warn("'{}': angular velocity must be finite numbers; it stays as it was", gameObject().name());
        return;
    }
    angularVelocity_ = w;
    if (record_ && record_->rb && record_->kind == detail::RecordKind::Dynamic) {
        record_->rb->setAngularVelocity(detail::toBt(w));
        if (record_->inWorld) record_->rb->activate(true);
    }
}

Vec3 RigidBody::position() const {
    return transform().position();
}
Quat RigidBody::rotation() const {
    return transform().rotation();
}

void RigidBody::setPosition(const Vec3& p) {
    if (!detail::finite(p)) {
        log::warn("'{}': position must be finite numbers; it stays as it was", gameObject().name());
        return;
    }
    transform().setPosition(p);
    if (record_ && record_->inWorld && !record_->dirty) physics_->impl_->moveRecord(*record_, true);
}

void RigidBody::setRotation(const Quat& q) {
    if (!detail::finite(q) || glm::length(q) < 1e-6f) {
        log::warn("'{}': rotation must be a finite, non-zero quaternion; it stays as it was",
                  gameObject().name());
        return;
    }
    transform().setRotation(q);
    if (record_ && record_->inWorld && !record_->dirty) physics_->impl_->moveRecord(*record_, true);
}

Vec3 RigidBody::worldCenterOfMass() const {
    if (record_ && record_->rb && !record_->dirty)
        return detail::toVec(record_->rb->getCenterOfMassPosition());
    return transform().position();
}

void RigidBody::addForce(const Vec3& force, ForceMode mode) {
    if (!detail::finite(force)) {
        log::warn("'{}': a force must be finite numbers; it was ignored", gameObject().name());
        return;
    }
    if (!record_ || isKinematic_) return;
    btRigidBody* rb = record_->rb.get();
    switch (mode) {
        case ForceMode::Force:
        case ForceMode::Acceleration: {
            Vec3 f = mode == ForceMode::Force ? force : force * mass_;
            if (rb)
                rb->applyCentralForce(detail::toBt(f));
            else
                pendingForce_ += f;
            break;
        }
        case ForceMode::Impulse:
        case ForceMode::VelocityChange: {
            Vec3 dv = mode == ForceMode::Impulse ? force / mass_ : force;
            if (rb)
                rb->setLinearVelocity(rb->getLinearVelocity() + detail::toBt(dv));
            else
                velocity_ += dv;
            break;
        }
    }
    if (rb && record_->inWorld) rb->activate(true);
}

void RigidBody::addTorque(const Vec3& torque, ForceMode mode) {
    if (!detail::finite(torque)) {
        log::warn("'{}': a torque must be finite numbers; it was ignored", gameObject().name());
        return;
    }
    if (!record_ || isKinematic_) return;
    physics_->impl_->flush();  // torque needs the built body's inertia
    btRigidBody* rb = record_->rb.get();
    if (!rb) return;
    btVector3 t = detail::toBt(torque);
    switch (mode) {
        case ForceMode::Force:
            rb->applyTorque(t);
            break;
        case ForceMode::Acceleration: {
            // Torque that gives this angular acceleration: I * a, with I in world space.
            btMatrix3x3 invI = rb->getInvInertiaTensorWorld();
            rb->applyTorque(invI.determinant() != 0 ? invI.inverse() * t : btVector3(0, 0, 0));
            break;
        }
        case ForceMode::Impulse:
            rb->applyTorqueImpulse(t);
            break;
        case ForceMode::VelocityChange:
            rb->setAngularVelocity(rb->getAngularVelocity() + t);
            break;
    }
    if (record_->inWorld) rb->activate(true);
}

bool RigidBody::isSleeping() const {
    return record_ && record_->rb && record_->inWorld && record_->kind == detail::RecordKind::Dynamic &&
           !record_->rb->isActive();
}

void RigidBody::wakeUp() {
    if (record_ && record_->rb && record_->inWorld) record_->rb->activate(true);
}

void RigidBody::sleep() {
    if (!record_ || !record_->rb || !record_->inWorld || record_->kind != detail::RecordKind::Dynamic) return;
    record_->rb->setLinearVelocity(btVector3(0, 0, 0));
    record_->rb->setAngularVelocity(btVector3(0, 0, 0));
    record_->rb->setActivationState(ISLAND_SLEEPING);
}

void RigidBody::applyDamping() {
    if (record_ && record_->rb && record_->kind == detail::RecordKind::Dynamic)
        record_->rb->setDamping(detail::dampingFromDrag(drag_), detail::dampingFromDrag(angularDrag_));
}

void RigidBody::applyMass() {
    if (!record_ || !record_->rb || record_->kind != detail::RecordKind::Dynamic) return;
    if (record_->dirty) return;  // the build reads the new mass
    btRigidBody& rb = *record_->rb;
    btVector3 inertia = record_->unitInertia * mass_;
    if (!record_->compound && !record_->colliders.empty())
        rb.getCollisionShape()->calculateLocalInertia(mass_, inertia);
    rb.setMassProps(mass_, inertia);
    rb.updateInertiaTensor();
    physics_->impl_->setGravityOf(*record_);
    if (record_->inWorld) rb.activate(true);
}

void RigidBody::applyGravity() {
    if (!record_ || !record_->rb || record_->kind != detail::RecordKind::Dynamic) return;
    physics_->impl_->setGravityOf(*record_);
    if (record_->inWorld) record_->rb->activate(true);
}

void RigidBody::applyKinematic() {
    if (!record_) return;
    record_->kind = isKinematic_ ? detail::RecordKind::Kinematic : detail::RecordKind::Dynamic;
    physics_->impl_->markDirty(*record_);
}

// ---- Collider, simulation side -----------------------------------------------------------------

Collider::~Collider() {
    if (record_ && physics_) physics_->impl_->unhome(*this);
}

void Collider::onEnable() {
    physics_ = &PhysicsWorld::of(world());
    if (!record_) physics_->impl_->home(*this);
}

void Collider::onDisable() {
    if (physics_) physics_->impl_->unhome(*this);
}

RigidBody* Collider::attachedRigidbody() const {
    return record_ ? record_->body : nullptr;
}

void Collider::shapeChanged() {
    if (record_) physics_->impl_->markDirty(*record_);
}

void Collider::setIsTrigger(bool on) {
    if (on == isTrigger_) return;
    isTrigger_ = on;
    if (record_) physics_->impl_->rehome(*this);
}

void Collider::setCenter(const Vec3& c) {
    if (!detail::finite(c)) {
        log::warn("'{}': a collider centre must be finite numbers; it stays as it was", gameObject().name());
        return;
    }
    center_ = c;
    shapeChanged();
}

void Collider::materialChanged() {
    detail::BodyRecord* r = record_;
    if (!r || !r->rb || r->dirty || r->colliders.empty()) return;
    const Collider& first = *r->colliders[0].collider;
    r->rb->setFriction(first.friction());
    r->rb->setRestitution(first.bounciness());
    bool mixed = false;
    for (auto& e : r->colliders)
        mixed |= e.collider->friction() != first.friction() || e.collider->bounciness() != first.bounciness();
    int flags = r->rb->getCollisionFlags();
    r->rb->setCollisionFlags(mixed ? flags | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK
                                   : flags & ~btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
}

}  // namespace engine::physics
