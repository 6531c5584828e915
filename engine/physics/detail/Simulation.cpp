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
    followStartAsleep();
    writeBack();
    deliver();
    stepping_ = false;
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++stats_.steps;
    stats_.lastStepMs = s * 1000.0;
    stats_.totalStepSeconds += s;
    stats_.bodies = records_.size();
}

void Simulation::followStartAsleep() {
    // At rest: a block in the air gains a fifth of a metre per second each step, so it never counts
    // as resting two steps running, not even at the top of a bounce.
    constexpr btScalar kAtRest = 0.05f;
    constexpr int kRestingSteps = 2;
    constexpr int kMostSettlingSteps = 25;
    for (auto& r : records_) {
        if (r->startAsleep == StartAsleep::No || !r->inWorld) continue;
        btRigidBody& rb = *r->rb;
        const int state = rb.getActivationState();
        switch (r->startAsleep) {
            case StartAsleep::Settling: {
                if (state != ACTIVE_TAG) {  // put to sleep or kept awake by a script
                    r->startAsleep = StartAsleep::No;
                    break;
                }
                const bool resting =
                    rb.getLinearVelocity().length() < kAtRest && rb.getAngularVelocity().length() < kAtRest;
                r->restingSteps = resting ? uint8_t(r->restingSteps + 1) : uint8_t(0);
                ++r->settlingSteps;
                if (r->restingSteps >= kRestingSteps) {
                    // What Bullet marks a body that has rested long enough: its island sleeps at the
                    // next step in which no body in it is still moving.
                    rb.setActivationState(WANTS_DEACTIVATION);
                    r->startAsleep = StartAsleep::Ready;
                } else if (r->settlingSteps >= kMostSettlingSteps) {
                    r->startAsleep = StartAsleep::No;
                }
                break;
            }
            case StartAsleep::Ready:
                if (state == ISLAND_SLEEPING)
                    r->startAsleep = StartAsleep::Asleep;
                else if (state != WANTS_DEACTIVATION)  // moved again before its island slept
                    r->startAsleep = StartAsleep::No;
                break;
            case StartAsleep::Asleep:
                if (!rb.isActive()) break;
                r->startAsleep = StartAsleep::No;
                if (state == WANTS_DEACTIVATION) rb.forceActivationState(ACTIVE_TAG);
                break;
            case StartAsleep::No:
                break;
        }
    }
}

}  // namespace engine::physics::detail
