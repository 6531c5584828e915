// The Bullet side of the physics system: the records of every collider and body, and the world that
// steps them. Its work is spread by job over the files named at each section below.
//
// Records are (re)built lazily: changes mark them dirty and the next flush (start of a step, or a
// query) builds them, in the order they were marked, so creation order is simulation order.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/detail/BodyRecord.h"
#include "engine/physics/detail/ShapeCache.h"

namespace engine::physics::detail {

class Simulation;

// Runs the new-contact check between collision detection and the solver.
class HookedWorld final : public btDiscreteDynamicsWorld {
  public:
    HookedWorld(btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s, btCollisionConfiguration* c,
                Simulation& sim)
        : btDiscreteDynamicsWorld(d, b, s, c), sim_(sim) {}
    void solveConstraints(btContactSolverInfo& info) override;
    // Bullet keeps the manifolds of its swept (continuous) contacts until the next step and does
    // not forget them when a body leaves; releasing one of a body that is gone reads freed memory.
    // So a leaving object's swept manifolds are released while it is still whole.
    void removeRigidBody(btRigidBody* body) override;
    void removeCollisionObject(btCollisionObject* object) override;

  private:
    void releaseSweptManifoldsOf(const btCollisionObject* object);
    Simulation& sim_;
};

// Wakes every body whose box a query box touches.
struct Waker final : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* p) override {
        auto* o = static_cast<btCollisionObject*>(p->m_clientObject);
        if (!o->isStaticOrKinematicObject()) o->activate(true);
        return true;
    }
};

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

// Sets Bullet's global contact callbacks to the ones in Contacts.cpp.
void installContactCallbacks();

class Simulation {
  public:
    explicit Simulation(World& world);
    ~Simulation();
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    // ---- Records: which record each collider and body lives in (Records.cpp)

    BodyRecord* createRecord(RecordKind kind, GameObject& object, RigidBody* body);
    void markDirty(BodyRecord& r) {
        if (r.dirty) return;
        r.dirty = true;
        dirty_.push_back(&r);
    }
    void destroyRecord(BodyRecord& r);
    static RigidBody* nearestBody(GameObject& o);
    // Removal was asked for: the object (or an ancestor) goes at the end of the frame.
    static bool leaving(const GameObject& o);
    void home(Collider& c);
    void unhome(Collider& c);
    void rehome(Collider& c);
    void addBody(RigidBody& b);
    // Colliders under a body that switched on move into it (from static records or an outer body).
    void adopt(GameObject& o, RigidBody& b);
    void removeBody(RigidBody& b);
    // Takes everything in the subtree out of the simulation; home() and addBody() keep it out until
    // the removal happens. Bodies go first, so their colliders do not fall back to static records.
    void retire(GameObject& o);
    // A body that goes without onDisable (not in normal use): its colliders are left without a home.
    void forgetBody(RigidBody& b);
    void releaseShapes(BodyRecord& r);

    // ---- Building records into Bullet bodies (BodyBuilder.cpp, Reshape.cpp)

    void flush();
    // Each collider's scaled shape key and its frame relative to the record's object.
    void frameColliders(BodyRecord& r, const Pose& pose);
    // A dynamic compound: centre of mass and principal axes from the shapes' volumes; the children
    // move into the principal frame. Returns the inertia for `mass`.
    btVector3 principalLayout(BodyRecord& r, float mass);
    // The shapes of a record in the world follow a new scale (or a moved child collider) without
    // the body leaving the world: its contacts carry on, so a contact that goes on while an object
    // shrinks is not reported again. Anything more than new sizes and frames is rebuilt instead.
    void reshape(BodyRecord& r);
    void build(BodyRecord& r);
    static bool chainMatrix(GameObject& from, GameObject& to, Mat4& out);
    // Bullet sweeps only a body with one convex shape; a compound keeps discrete steps.
    static void setCcd(BodyRecord& r);
    void setGravityOf(BodyRecord& r);
    void warnBadPose(BodyRecord& r);
    void wakeAround(btRigidBody& rb);

    // ---- Following transforms (TransformSync.cpp)

    // Puts a record where its object now is. A teleport moves without the motion counting as speed.
    void moveRecord(BodyRecord& r, bool teleport);
    void syncTransforms();
    static void writePose(BodyRecord& r);
    // Parents before children, so a body under another moving body lands where Bullet put it.
    void writeBack();

    // ---- Contacts (Contacts.cpp)

    void dropCandidate(btPersistentManifold* m);
    // Runs inside the step, after collision detection and before the solver, so velocities are still
    // those before any push.
    void collectNewContacts();
    static Collider* colliderAt(BodyRecord& r, int index);
    static Vec3 velocityAt(const btCollisionObject* o, const btVector3& p);
    void report(const btPersistentManifold& m, const btManifoldPoint& pt, const Vec3& point,
                const Vec3& normal, const Vec3& relVel);
    bool alive(Collider* c, Handle h) const;
    void deliverContact(Collider* self, Handle hs, Collider* other, Handle ho, const Report& rep,
                        const std::string& otherTag, float sign);
    void deliver();

    // ---- Stepping (Simulation.cpp) and ray casts (RayCast.cpp)

    void step(float dt);
    // After a step: bodies that start asleep go to sleep once they have come to rest.
    // Bullet wakes a touched island only half: its bodies go back to sleep as soon as nothing awake
    // touches them, so a block nudged into a slow tip would freeze mid-fall. One that started asleep
    // is, once woken, as awake as if it had been all along, and rests a full spell before it sleeps.
    void followStartAsleep();
    bool raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance, int mask);

    // ---- State

    World* world_ = nullptr;
    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_{&config_};
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    HookedWorld dynamics_{&dispatcher_, &broadphase_, &solver_, &config_, *this};
    btSphereShape emptyShape_{0.5f};
    ShapeCache shapes_;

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
    // Bullet refreshes the broadphase's bounds at the start of a step, so after one they still hold
    // where bodies were before the solver moved them; a query then tests every body where it is.
    bool boundsStale_ = false;
};

}  // namespace engine::physics::detail
