// The bare yardstick world: Bullet alone, configured as the physics system configures it.
#include "engine/physics/BareWorld.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <vector>

#include "engine/physics/detail/Tuning.h"

namespace engine::physics {

namespace {

// The physics system's contact callbacks are global; the yardstick runs without them.
struct CallbackPause {
    // Member initialisers run before the constructor's body, so the callbacks are saved here
    // before the body clears them. When several pauses overlap they must end in reverse order of
    // creation, or the last one to end puts back the nulls it saved.
    ContactStartedCallback started = gContactStartedCallback;
    ContactEndedCallback ended = gContactEndedCallback;
    CallbackPause() { gContactStartedCallback = nullptr, gContactEndedCallback = nullptr; }
    ~CallbackPause() { gContactStartedCallback = started, gContactEndedCallback = ended; }
};

}  // namespace

// The order of members matters, as they are destroyed from last to first. `pause` comes first so
// that the callbacks stay off until Bullet is torn down, `world` follows the parts it points to,
// and `bodies` follow the `shapes` they use.
struct BareWorld::Impl {
    CallbackPause pause;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    struct Shape {
        bool sphere;
        Vec3 size;
        std::unique_ptr<btCollisionShape> shape;
    };
    std::vector<Shape> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    Impl() { detail::configureWorld(world); }
    // The bodies are destroyed before the world, which would be left with dangling pointers if
    // they were not taken out first.
    ~Impl() {
        for (auto& b : bodies) world.removeRigidBody(b.get());
    }

    // Shapes are matched by exact size. Each lives behind its own pointer, so the returned
    // reference and the bodies' pointers stay valid when the vector grows.
    btCollisionShape& shapeFor(bool sphere, const Vec3& size) {
        for (auto& s : shapes)
            if (s.sphere == sphere && s.size == size) return *s.shape;
        std::unique_ptr<btCollisionShape> shape;
        if (sphere)
            shape = std::make_unique<btSphereShape>(size.x);
        else
            shape = std::make_unique<btBoxShape>(btVector3(size.x, size.y, size.z));
        shapes.push_back({sphere, size, std::move(shape)});
        return *shapes.back().shape;
    }

    size_t add(btCollisionShape& shape, float mass, const Vec3& p, const Vec3& v, float inner) {
        using P = btBroadphaseProxy;
        // Mass 0 with zero inertia is how Bullet marks a static body.
        btVector3 inertia(0, 0, 0);
        if (mass > 0.f) shape.calculateLocalInertia(mass, inertia);
        // No motion state is given, so the body's own transform is the one record of where it is,
        // and position() reads it there.
        btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, &shape, inertia);
        auto rb = std::make_unique<btRigidBody>(ci);
        rb->setFriction(detail::kDefaultFriction);
        rb->setRestitution(0.f);
        if (mass > 0.f) {
            rb->setDamping(detail::dampingFromDrag(0.f),
                           detail::dampingFromDrag(detail::kDefaultAngularDrag));
            rb->setGravity(world.getGravity());
            detail::configureCcd(*rb, inner);
        }
        rb->setCenterOfMassTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
        rb->setLinearVelocity(btVector3(v.x, v.y, v.z));
        if (mass > 0.f) {
            // A moving body starts awake with its sleep timer at zero.
            rb->forceActivationState(ACTIVE_TAG);
            rb->setDeactivationTime(0);
            world.addRigidBody(rb.get(), P::DefaultFilter, P::AllFilter);
        } else {
            // AllFilter has every bit set, so the XOR clears the static and kinematic bits: bodies
            // that cannot be pushed are not paired with each other.
            world.addRigidBody(rb.get(), P::StaticFilter,
                               P::AllFilter ^ (P::StaticFilter | P::KinematicFilter));
        }
        // Bodies are not removed one by one, so an index stays valid as long as the world does.
        bodies.push_back(std::move(rb));
        return bodies.size() - 1;
    }
};

BareWorld::BareWorld() : impl_(std::make_unique<Impl>()) {}
BareWorld::~BareWorld() = default;

void BareWorld::reserve(size_t bodies) {
    impl_->bodies.reserve(bodies);
}

size_t BareWorld::addBox(const Vec3& halfExtents, float mass, const Vec3& position, const Vec3& velocity) {
    // The radius of the largest sphere that fits in the box: half extents (0.5, 0.2, 1) give 0.2.
    float inner = std::min(halfExtents.x, std::min(halfExtents.y, halfExtents.z));
    return impl_->add(impl_->shapeFor(false, halfExtents), mass, position, velocity, inner);
}

size_t BareWorld::addSphere(float radius, float mass, const Vec3& position, const Vec3& velocity) {
    // The radius sits in x with the other two at 0, so spheres of equal radius match in shapeFor.
    return impl_->add(impl_->shapeFor(true, Vec3(radius, 0.f, 0.f)), mass, position, velocity, radius);
}

void BareWorld::step(float dt) {
    // With 0 as the maximum of substeps, Bullet advances by the whole dt at once and carries no
    // remainder to the next call. A dt of practically zero makes no step.
    impl_->world.stepSimulation(dt, 0, dt);
}

Vec3 BareWorld::position(size_t body) const {
    // at() throws for an index that was never handed out.
    const btVector3& o = impl_->bodies.at(body)->getWorldTransform().getOrigin();
    return {o.x(), o.y(), o.z()};
}

}  // namespace engine::physics
