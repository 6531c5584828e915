// Which record each collider and body lives in: homing colliders in their nearest body, a static
// record or a trigger record of their own, and moving them when bodies come and go.
#include <algorithm>

#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/detail/Convert.h"
#include "engine/physics/detail/Simulation.h"

namespace engine::physics::detail {

// The record is allocated on its own, so the pointer returned here, and kept by colliders and
// triggers, stays good when records_ grows or is reordered. It starts dirty and with no Bullet
// body.
BodyRecord* Simulation::createRecord(RecordKind kind, GameObject& object, RigidBody* body) {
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

// Removal is swap with last: of five records, destroying index 1 moves the one at index 4 into
// slot 1 and sets its index to 1. The order of records_ is therefore not stable, and the caller's
// reference may dangle on return.
void Simulation::destroyRecord(BodyRecord& r) {
    if (r.inWorld) dynamics_.removeRigidBody(r.rb.get());
    r.inWorld = false;
    releaseShapes(r);
    // When removeBody or forgetBody got here first, the body's record_ is already null and there
    // is no list to leave.
    if (r.kind == RecordKind::Trigger && r.body && r.body->record_) {
        auto& t = r.body->record_->triggers;
        t.erase(std::remove(t.begin(), t.end(), &r), t.end());
    }
    size_t i = r.index;
    // Held locally so that r outlives the overwriting of its slot.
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

void Simulation::releaseShapes(BodyRecord& r) {
    for (auto* s : r.shapes) shapes_.release(s);
    r.shapes.clear();
    r.compound.reset();
}

// A body without a record is passed over, so callers set or clear record_ before asking who owns a
// collider.
RigidBody* Simulation::nearestBody(GameObject& o) {
    for (GameObject* g = &o; g; g = g->parent())
        for (auto& c : g->components())
            if (auto* b = dynamic_cast<RigidBody*>(c.get()); b && b->record_ && !b->destroyed()) return b;
    return nullptr;
}

// A pending destroy on an ancestor counts too, since it takes the whole subtree with it.
bool Simulation::leaving(const GameObject& o) {
    for (const GameObject* g = &o; g; g = g->parent())
        if (g->destroyPending()) return true;
    return false;
}

// Expects a collider with no record: an old record would keep its entry for it, which is why
// rehome calls unhome first. On a leaving object the collider stays without a record.
void Simulation::home(Collider& c) {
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

// A static or trigger record exists for its one collider and goes with it. A body's record stays,
// even with no colliders left, and is marked dirty.
void Simulation::unhome(Collider& c) {
    BodyRecord* r = c.record_;
    if (!r) return;
    c.record_ = nullptr;
    auto& list = r->colliders;
    list.erase(
        std::remove_if(list.begin(), list.end(), [&](const ColliderEntry& e) { return e.collider == &c; }),
        list.end());
    if (r->kind == RecordKind::Static || r->kind == RecordKind::Trigger)
        destroyRecord(*r);
    else
        markDirty(*r);
}

void Simulation::rehome(Collider& c) {
    unhome(c);
    home(c);
}

void Simulation::addBody(RigidBody& b) {
    if (leaving(b.gameObject())) return;
    BodyRecord* r =
        createRecord(b.isKinematic() ? RecordKind::Kinematic : RecordKind::Dynamic, b.gameObject(), &b);
    // Must precede adopt, whose nearestBody calls would not see b otherwise.
    b.record_ = r;
    adopt(b.gameObject(), b);
}

// Takes only colliders that already have a record and whose nearest body is now b. With body B
// below b, a collider under B stays with B, though the walk visits it.
void Simulation::adopt(GameObject& o, RigidBody& b) {
    for (size_t i = 0; i < o.components().size(); ++i)
        if (auto* c = dynamic_cast<Collider*>(o.components()[i].get()); c && c->record_)
            if (c->record_->body != &b && nearestBody(c->gameObject()) == &b) rehome(*c);
    for (auto* child : o.children()) adopt(*child, b);
}

void Simulation::removeBody(RigidBody& b) {
    BodyRecord* r = b.record_;
    if (!r) return;
    // The Bullet body is about to go, so its velocities are saved in the component first.
    if (r->rb && r->kind == RecordKind::Dynamic) {
        b.velocity_ = toVec(r->rb->getLinearVelocity());
        b.angularVelocity_ = toVec(r->rb->getAngularVelocity());
    }
    // Copied out because the record is destroyed before its colliders find a new home.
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
        // Still points at the destroyed record, and home may return without replacing it.
        c->record_ = nullptr;
        if (c->isActiveAndEnabled()) home(*c);
    }
    // Triggers have records of their own that outlive the body's, so these go through rehome or
    // unhome, which destroy the old record.
    for (auto* c : trigs) {
        if (c->record_ && c->record_->body == &b) c->record_->body = nullptr;
        if (c->isActiveAndEnabled())
            rehome(*c);
        else
            unhome(*c);
    }
}

void Simulation::retire(GameObject& o) {
    std::vector<GameObject*> order{&o};
    // Indexed, since the list grows while it is walked, parents before children.
    for (size_t i = 0; i < order.size(); ++i)
        for (auto* k : order[i]->children()) order.push_back(k);
    for (auto* x : order)
        for (auto& c : x->components())
            if (auto* b = dynamic_cast<RigidBody*>(c.get()); b && b->record_) removeBody(*b);
    // A second pass, because removeBody can home a collider again, in an outer body or a static
    // record.
    for (auto* x : order)
        for (auto& c : x->components())
            if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->record_) unhome(*col);
}

// Unlike removeBody, this saves no velocities and homes nothing: colliders are left with no
// record, while triggers keep theirs, detached.
void Simulation::forgetBody(RigidBody& b) {
    BodyRecord* r = b.record_;
    if (!r) return;
    for (auto& e : r->colliders) e.collider->record_ = nullptr;
    for (auto* t : r->triggers) {
        t->body = nullptr;
        // Done while the ignored Bullet body still exists, before destroyRecord below.
        if (t->ignored && t->rb) t->rb->setIgnoreCollisionCheck(t->ignored, false);
        t->ignored = nullptr;
        markDirty(*t);
    }
    r->colliders.clear();
    r->triggers.clear();
    b.record_ = nullptr;
    destroyRecord(*r);
}

}  // namespace engine::physics::detail
