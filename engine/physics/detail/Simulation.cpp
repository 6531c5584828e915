// The simulation's lifetime and its fixed step: transforms in, one Bullet step, poses out, reports.
#include "engine/physics/detail/Simulation.h"

#include <chrono>

#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/detail/Tuning.h"

namespace engine::physics::detail {

Simulation::Simulation(World& world) : world_(&world) {
    configureWorld(dynamics_);
    installContactCallbacks();
    records_.reserve(64);
    reports_.reserve(64);
    candidates_.reserve(64);
}

Simulation::~Simulation() {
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

void Simulation::step(float dt) {
    if (!(dt > 0.f) || stepping_) return;
    auto t0 = std::chrono::steady_clock::now();
    stepping_ = true;
    syncTransforms();
    dynamics_.stepSimulation(dt, 0, dt);  // exactly one step of dt, no interpolation
    boundsStale_ = true;
    writeBack();
    deliver();
    stepping_ = false;
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++stats_.steps;
    stats_.lastStepMs = s * 1000.0;
    stats_.totalStepSeconds += s;
    stats_.bodies = records_.size();
}

}  // namespace engine::physics::detail
