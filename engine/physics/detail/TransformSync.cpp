// Following transforms: objects moved since the last step carry their records along, and dynamic
// bodies write the poses Bullet gave them back to their transforms.
#include <algorithm>

#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/detail/Convert.h"
#include "engine/physics/detail/Simulation.h"

namespace engine::physics::detail {

void Simulation::moveRecord(BodyRecord& r, bool teleport) {
    const Transform& t = r.object->transform();
    btTransform bt = btTransform(toBt(t.rotation()), toBt(t.position()));
    if (r.hasComOffset) bt = bt * r.comOffset;
    btRigidBody& rb = *r.rb;
    r.lastPose = poseKey(t);
    const bool follower = r.kind == RecordKind::Kinematic || (r.kind == RecordKind::Trigger && r.body);
    if (r.kind == RecordKind::Dynamic) {
        rb.setCenterOfMassTransform(bt);
        rb.activate(true);
        // Its bounds at once, so a ray cast before the next step finds it where it now is.
        dynamics_.updateSingleAabb(&rb);
    } else if (follower) {
        // The step turns the move into the kinematic body's velocity, so it pushes properly.
        rb.setWorldTransform(bt);
        if (teleport) rb.setInterpolationWorldTransform(bt);
        dynamics_.updateSingleAabb(&rb);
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

void Simulation::syncTransforms() {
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

void Simulation::writePose(BodyRecord& r) {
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

void Simulation::writeBack() {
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

}  // namespace engine::physics::detail
