/*
 * Owns the scene's objects, hands out generation-checked handles to objects and components, and
 * drives both through activation, frames and removal. A new object or component gets a slot first,
 * then refreshActive or componentAttached runs its hooks and queues its start. frame() walks
 * per-phase lists that stay sorted by creation order while hooks edit them. destroy() only queues;
 * endOfFrameRemovals does the work and keeps the storage in graveyards until the lists of raw
 * pointers are compacted. The free handle functions resolve against one file-level pointer to the
 * current world.
 */
#include "engine/core/World.h"

#include <algorithm>
#include <cassert>

#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"

namespace engine {

namespace {
World* g_current = nullptr;
const std::vector<GameObject*> kNoObjects;
constexpr int kMaxFixedStepsPerFrame = 8;  // beyond this the game slows down rather than spirals
}  // namespace

// Gives null when there is no world, as well as for a stale handle, so callers need only one
// check.
GameObject* resolveObject(Handle h) {
    return g_current ? g_current->resolve(h) : nullptr;
}
Component* resolveComponent(Handle h) {
    return g_current ? g_current->resolveComponent(h) : nullptr;
}
Handle handleOf(const GameObject* o) {
    return o ? o->handle() : Handle{};
}
Handle handleOf(const Component* c) {
    return c ? c->handle() : Handle{};
}

// Remembers the world that was current, so that the destructor can put it back when a second world
// was only short-lived.
World::World() : previous_(g_current) {
    g_current = this;
}

// The loop walks a copy because destroyNow erases from rootObjects_. The handle test skips a root
// that an earlier root's hook already removed; its storage is still in the graveyard, so reading
// handle_ is valid.
World::~World() {
    // Hooks run while everything still exists; then the slots go.
    for (auto* r : std::vector<GameObject*>(rootObjects_))
        if (resolve(r->handle_) == r) destroyNow(*r);
    // Suspended coroutine frames go before the component storage that their locals may refer to.
    for (auto& r : routines_)
        if (r.coro) r.coro.destroy();
    routines_.clear();
    graveyardComponents_.clear();
    graveyardObjects_.clear();
    systems_.clear();
    objectSlots_.clear();
    // Last, so that handles still resolve against this world while the hooks and destructors above
    // run.
    if (g_current == this) g_current = previous_;
}

// A world must exist. The assert is gone in NDEBUG builds, so code that may run without a world
// uses currentOrNull.
World& World::current() {
    assert(g_current && "no world");
    return *g_current;
}
World* World::currentOrNull() {
    return g_current;
}

// ---- Slots --------------------------------------------------------------------------------

Handle World::registerObject(std::unique_ptr<GameObject> o) {
    uint32_t index;
    // Takes the most recently freed slot before growing the vector. The slot's generation was
    // raised at release, so handles to its former object stay stale.
    if (!freeObjectSlots_.empty()) {
        index = freeObjectSlots_.back();
        freeObjectSlots_.pop_back();
    } else {
        index = uint32_t(objectSlots_.size());
        objectSlots_.emplace_back();
    }
    ObjectSlot& s = objectSlots_[index];
    s.object = std::move(o);
    s.object->handle_ = Handle{index, s.generation};
    ++liveObjects_;
    return s.object->handle_;
}

// The slot, order_ and phases_ must be set before listComponent runs, since it sorts by order_ and
// tests phases_. Orders only grow, so appending keeps components_ in creation order.
void World::registerComponent(Component& c) {
    uint32_t index;
    if (!freeComponentSlots_.empty()) {
        index = freeComponentSlots_.back();
        freeComponentSlots_.pop_back();
    } else {
        index = uint32_t(componentSlots_.size());
        componentSlots_.emplace_back();
    }
    componentSlots_[index].component = &c;
    c.handle_ = Handle{index, componentSlots_[index].generation};
    c.order_ = nextOrder_++;
    c.phases_ = c.typeInfo().phases;
    components_.push_back(&c);
    listComponent(c);
}

// ---- Phase lists ------------------------------------------------------------------------------

namespace {
// Indexed by the Phase enum, so the order must match FixedPhase, UpdatePhase, LatePhase.
constexpr uint8_t kPhaseBits[] = {Component::kFixedPhase, Component::kUpdatePhase, Component::kLatePhase};
}  // namespace

// Says whether a component belongs in a phase's list. One with only a late hook is still listed
// for fixed and update until it has started, because those phases call ensureStarted and the late
// phase does not.
bool World::takesPart(const Component& c, int phase) {
    if (c.phases_ & kPhaseBits[phase]) return true;
    // Not started yet: the first fixed step or update it meets starts it.
    return phase != LatePhase && !c.started_;
}

void World::listComponent(Component& c) {
    if (!c.isActiveAndEnabled()) return;
    for (int p = 0; p < PhaseCount; ++p) {
        // The listed_ bit keeps a component from being entered twice, so this may be called again
        // at any time.
        if ((c.listed_ & kPhaseBits[p]) || !takesPart(c, p)) continue;
        auto& m = phaseLists_[p].members;
        // Inserts by creation order instead of appending: with members 3 and 8 listed, re-enabling
        // the component of order 5 puts it between them.
        auto at = std::lower_bound(m.begin(), m.end(), c.order_,
                                   [](const Component* a, uint64_t o) { return a->order_ < o; });
        m.insert(at, &c);
        c.listed_ |= kPhaseBits[p];
        ++phaseLists_[p].edits;
    }
}

// Tests listed_ and not takesPart, since the component may have started after it was listed and no
// longer qualify for a phase that still holds it.
void World::unlistComponent(Component& c) {
    for (int p = 0; p < PhaseCount; ++p) {
        if (!(c.listed_ & kPhaseBits[p])) continue;
        auto& m = phaseLists_[p].members;
        auto at = std::lower_bound(m.begin(), m.end(), c.order_,
                                   [](const Component* a, uint64_t o) { return a->order_ < o; });
        assert(at != m.end() && *at == &c);
        if (at == m.end() || *at != &c) continue;
        eraseFromPhase(phaseLists_[p], p, size_t(at - m.begin()));
    }
}

// Clears only this phase's bit, as the component may stay in other lists. Raising edits makes a
// visitPhase loop that is running find its place again.
void World::eraseFromPhase(PhaseList& list, int phase, size_t at) {
    list.members[at]->listed_ &= uint8_t(~kPhaseBits[phase]);
    list.members.erase(list.members.begin() + std::ptrdiff_t(at));
    ++list.edits;
}

// Visits the phase's members in creation order, as a loop over every component would: one made
// during the phase waits for the next, one switched on during the phase further down the order is
// visited, one switched off or removed is not.
template <class F>
void World::visitPhase(int phase, F&& visit) {
    PhaseList& list = phaseLists_[phase];
    auto& m = list.members;
    // Components made from here on get this order or a higher one. If nextOrder_ is 12 now, the
    // loop stops at the first member of order 12 or more.
    const uint64_t limit = nextOrder_;
    uint64_t seen = list.edits;
    // Real orders start at 1, so 0 sorts before every member.
    uint64_t last = 0;  // the order of the last member reached
    size_t i = 0;
    for (;;) {
        // An index alone is not enough after an edit. With orders 3, 5, 8, if the hook of 5
        // removes 3, the list becomes 5, 8 and index 2 would miss 8; searching for the first order
        // above 5 gives index 1.
        if (list.edits != seen) {
            // The hook moved the list: carry on after the last member reached.
            i = size_t(std::upper_bound(m.begin(), m.end(), last,
                                        [](uint64_t o, const Component* c) { return o < c->order_; }) -
                       m.begin());
            seen = list.edits;
        }
        if (i >= m.size()) break;
        Component* c = m[i];
        if (c->order_ >= limit) break;
        last = c->order_;
        // Lists may hold more than is due, so membership is checked again here. Erasing moves the
        // next member into place i, hence no increment.
        if (!takesPart(*c, phase) || !c->isActiveAndEnabled()) {
            eraseFromPhase(list, phase, i);
            // Takes over the edit just made by this loop, so it is not mistaken for one made by a
            // hook.
            seen = list.edits;
            continue;
        }
        visit(*c);
        // Untouched list: c is still here and alive. It leaves a phase it only met to be started.
        if (list.edits == seen && !takesPart(*c, phase)) {
            eraseFromPhase(list, phase, i);
            seen = list.edits;
            continue;
        }
        ++i;
    }
}

// A released slot has a higher generation than the handles given out for it: once slot 3 goes from
// generation 1 to 2, handle {3, 1} gives null even if a new object lives there. Generation 0 marks
// the empty handle, as slots start at 1.
GameObject* World::resolve(Handle h) const {
    if (h.generation == 0 || h.index >= objectSlots_.size()) return nullptr;
    const ObjectSlot& s = objectSlots_[h.index];
    if (s.generation != h.generation || !s.object) return nullptr;
    return s.object.get();
}

Component* World::resolveComponent(Handle h) const {
    if (h.generation == 0 || h.index >= componentSlots_.size()) return nullptr;
    const ComponentSlot& s = componentSlots_[h.index];
    if (s.generation != h.generation) return nullptr;
    return s.component;
}

// Returns a copy, so the caller may create or destroy roots while walking it.
std::vector<GameObject*> World::roots() const {
    return rootObjects_;
}

// ---- Creating and activating ----------------------------------------------------------------

GameObject& World::createObject(std::string name, GameObject* parent) {
    auto owned = std::unique_ptr<GameObject>(new GameObject(*this));
    // The reference outlives the move below, because only the owning pointer moves into the slot,
    // not the object.
    GameObject& o = *owned;
    o.name_ = std::move(name);
    registerObject(std::move(owned));
    o.parent_ = parent;
    if (parent)
        parent->children_.push_back(&o);
    else
        rootObjects_.push_back(&o);
    // A root counts as having an active parent. This call sets activeInHierarchy_ and enters the
    // object in the tag index.
    refreshActive(o, parent ? parent->activeInHierarchy_ : true);
    return o;
}

namespace {
// Objects built or components attached inside a hand activation come to life on their own terms.
struct HandActivationPause {
    explicit HandActivationPause(const GameObject*& switched) : switched_(switched), saved_(switched) {
        switched_ = nullptr;
    }
    // Puts the former value back even when a hook throws, and lets pauses nest when one hook
    // attaches further components.
    ~HandActivationPause() { switched_ = saved_; }
    const GameObject*& switched_;
    const GameObject* saved_;
};
}  // namespace

// Like createObject but without refreshActive. While building_ is set, refreshActive returns
// before touching the object, so no hook runs on a half-built tree until finishBuilding.
GameObject& World::createBuildingObject(std::string name, GameObject* parent) {
    auto owned = std::unique_ptr<GameObject>(new GameObject(*this));
    GameObject& o = *owned;
    o.name_ = std::move(name);
    o.building_ = true;
    registerObject(std::move(owned));
    o.parent_ = parent;
    if (parent)
        parent->children_.push_back(&o);
    else
        rootObjects_.push_back(&o);
    return o;
}

// Clears building_ on the whole subtree first and then activates once from the root, so the first
// awake already sees every object in place. Clearing it one object at a time would leave the
// children skipped.
void World::finishBuilding(GameObject& root) {
    std::vector<GameObject*> stack{&root};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        o->building_ = false;
        for (auto* c : o->children_) stack.push_back(c);
    }
    GameObject* p = root.parent_;
    HandActivationPause notByHand(switchedOnByHand_);
    refreshActive(root, p ? p->activeInHierarchy_ : true);
}

// On an inactive object nothing runs here; refreshActive will call awake when the object comes on.
// Each flag is set before its hook, so a hook that leads back here or to refreshActive cannot run
// it twice.
void World::componentAttached(Component& c) {
    GameObject& o = *c.object_;
    if (!o.activeInHierarchy_) return;
    HandActivationPause notByHand(switchedOnByHand_);
    c.awoken_ = true;
    c.awake();
    // awake may have destroyed the component or switched its object off, and then onEnable must
    // not follow.
    if (c.destroyed_ || !o.activeInHierarchy_) return;
    if (c.enabled_ && !c.enabledCalled_) {
        c.enabledCalled_ = true;
        c.onEnable();
    }
    // Queued even when disabled: runStartQueue leaves it in the queue until it is active and
    // enabled.
    if (!c.startQueued_) {
        c.startQueued_ = true;
        startQueue_.push_back(&c);
    }
}

// Brings activeInHierarchy of `o` and its subtree up to date and runs the hooks that go with it:
// awake and onEnable for what comes on (parents first), onDisable for what goes off.
void World::refreshActive(GameObject& o, bool parentActive) {
    // An object waiting for removal counts as off, so setting it active again cannot revive it.
    bool now = parentActive && o.activeSelf_ && !o.destroyPending_;
    if (o.building_) return;
    if (now != o.activeInHierarchy_) {
        o.activeInHierarchy_ = now;
        if (now) {
            indexTag(o);
            // Lists all the components before the first hook, so a hook that disables a sibling
            // finds it listed and can take it out again.
            for (auto& c : o.components_) listComponent(*c);
            // Indexing over the list: awake may add components.
            for (size_t i = 0; i < o.components_.size(); ++i) {
                Component* c = o.components_[i].get();
                if (c->destroyed_) continue;
                if (!c->awoken_) {
                    c->awoken_ = true;
                    c->awake();
                }
                if (!o.activeInHierarchy_) return;  // a hook switched it off again
                // awake runs for a disabled component too, while onEnable waits until it is
                // enabled. enabledCalled_ pairs the two hooks: onDisable later runs only for those
                // that had onEnable.
                if (c->enabled_ && !c->enabledCalled_ && !c->destroyed_) {
                    c->enabledCalled_ = true;
                    c->onEnable();
                }
                if (!c->startQueued_) {
                    c->startQueued_ = true;
                    startQueue_.push_back(c);
                }
            }
        } else {
            // The object leaves the tag index, its routines and the phase lists before any
            // onDisable runs, so hooks no longer find it by tag.
            unindexTag(o);
            stopRoutinesOf(o);
            for (auto& c : o.components_) unlistComponent(*c);
            for (size_t i = 0; i < o.components_.size(); ++i) {
                Component* c = o.components_[i].get();
                if (c->enabledCalled_) {
                    c->enabledCalled_ = false;
                    c->onDisable();
                }
            }
        }
    }
    // Walks a copy because hooks may add, remove or reparent children. The parent test skips a
    // child that has moved elsewhere in the meantime.
    std::vector<GameObject*> kids = o.children_;
    for (auto* k : kids)
        if (k->parent_ == &o) refreshActive(*k, o.activeInHierarchy_);
}

// ---- Tags -----------------------------------------------------------------------------------

void World::indexTag(GameObject& o) {
    // SIZE_MAX means not indexed; any other value is the object's place in its tag's bucket, which
    // makes removal possible without a search.
    if (o.tagSlot_ != SIZE_MAX) return;
    auto& bucket = tagIndex_[o.tag_];
    o.tagSlot_ = bucket.size();
    bucket.push_back(&o);
}

void World::unindexTag(GameObject& o) {
    if (o.tagSlot_ == SIZE_MAX) return;
    auto& bucket = tagIndex_[o.tag_];
    size_t i = o.tagSlot_;
    assert(i < bucket.size() && bucket[i] == &o);
    // Fills the gap with the last entry: removing A from A, B, C leaves C, B, so a bucket does not
    // keep creation order. If the object is itself the last, these lines assign it to itself,
    // which is why tagSlot_ is reset only after the pop.
    bucket[i] = bucket.back();
    bucket[i]->tagSlot_ = i;
    bucket.pop_back();
    o.tagSlot_ = SIZE_MAX;
}

// Gives the first in the bucket, which after removals need not be the oldest object with that tag.
GameObject* World::findWithTag(std::string_view tag) const {
    auto& all = findAllWithTag(tag);
    return all.empty() ? nullptr : all.front();
}

// The result refers to the live bucket, which changes as objects switch on and off. Copy it before
// a loop that may activate or destroy objects.
const std::vector<GameObject*>& World::findAllWithTag(std::string_view tag) const {
    auto it = tagIndex_.find(std::string(tag));
    return it == tagIndex_.end() ? kNoObjects : it->second;
}

GameObject* World::find(std::string_view nameOrPath) const {
    size_t slash = nameOrPath.find('/');
    // For "Canvas/HUD/Score", each active root named Canvas is asked for "HUD/Score". If the match
    // there is inactive, the search goes on with the next root of that name.
    if (slash != std::string_view::npos) {
        std::string_view first = nameOrPath.substr(0, slash);
        for (auto* r : rootObjects_)
            if (r->name_ == first && r->activeInHierarchy_)
                if (Transform* t = r->transform_.find(nameOrPath.substr(slash + 1)))
                    if (t->gameObject().activeInHierarchy_) return &t->gameObject();
        return nullptr;
    }
    // Searches in slot order, and slots are reused, so among equal names the result is not
    // necessarily the oldest.
    for (auto& s : objectSlots_)
        if (s.object && s.object->activeInHierarchy_ && s.object->name_ == nameOrPath) return s.object.get();
    return nullptr;
}

Component* World::findObjectOfType(std::string_view typeName, bool includeInactive) const {
    for (auto* c : components_) {
        if (c->destroyed_ || !(includeInactive || c->isActiveAndEnabled())) continue;
        // Climbs from the component's own type through its bases, so a base's name also matches.
        // The first match in creation order wins.
        for (const TypeInfo* t = &c->typeInfo(); t; t = t->base)
            if (t->name == typeName) return c;
    }
    return nullptr;
}

void World::forEachComponent(const std::function<void(Component&)>& f) const {
    // The count is fixed first, so components that f creates are not visited; indexing stays valid
    // if the vector grows.
    size_t n = components_.size();
    for (size_t i = 0; i < n; ++i)
        if (!components_[i]->destroyed_) f(*components_[i]);
}

// ---- Removal --------------------------------------------------------------------------------

void World::destroy(GameObject& o, float delay) {
    // Stores a handle and not a pointer, so an object that goes earlier simply fails to resolve
    // when the time comes. The due time is on the scaled clock, so a time scale of 0 holds it
    // back.
    if (delay > 0.f) {
        timedDestroys_.push_back({o.handle_, Handle{}, time_.time + delay});
        return;
    }
    // A second request in the same frame does nothing, so systems hear of the removal once.
    if (o.destroyPending_) return;
    o.destroyPending_ = true;
    pendingObjectRemovals_.push_back(&o);
    // By index: a system's hook may add a system.
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->objectLeaving(o);
}

void World::destroy(Component& c, float delay) {
    if (delay > 0.f) {
        timedDestroys_.push_back({c.object_->handle_, c.handle_, time_.time + delay});
        return;
    }
    if (c.destroyed_) return;
    // Not marked here, so the same component can be queued twice; endOfFrameRemovals skips it the
    // second time by destroyed_.
    pendingComponentRemovals_.push_back(&c);
}

// Hooks run at once, but the memory stays in the graveyard until the next endOfFrameRemovals.
void World::destroyImmediate(GameObject& o) {
    destroyNow(o);
}

void World::destroyNow(GameObject& o) {
    // Switch the subtree off (onDisable), then onDestroy everywhere, children after parents.
    o.destroyPending_ = true;
    refreshActive(o, false);
    // The list grows while it is walked, giving each level in turn: A with children B and C, and D
    // under B, becomes A, B, C, D.
    std::vector<GameObject*> order{&o};
    for (size_t i = 0; i < order.size(); ++i)
        for (auto* k : order[i]->children_) order.push_back(k);
    for (auto* x : order) {
        x->destroyPending_ = true;
        unindexTag(*x);
        for (size_t i = 0; i < x->components_.size(); ++i) {
            Component* c = x->components_[i].get();
            if (c->destroyed_) continue;
            // Set before the hooks, so a hook that asks for this component's removal again finds
            // it already done.
            c->destroyed_ = true;
            if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                c->onDisable();
            }
            // A component that never awoke gets no onDestroy.
            if (c->awoken_) c->onDestroy();
        }
    }
    // Detach from the parent or the root list.
    if (o.parent_) {
        auto& sib = o.parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), &o), sib.end());
    } else {
        rootObjects_.erase(std::remove(rootObjects_.begin(), rootObjects_.end(), &o), rootObjects_.end());
    }
    o.parent_ = nullptr;
    // Releases in reverse, so children go before their parents.
    for (auto it = order.rbegin(); it != order.rend(); ++it) releaseObject(**it);
}

void World::releaseObject(GameObject& o) {
    for (auto& c : o.components_) {
        stopRoutines(*c);
        ComponentSlot& s = componentSlots_[c->handle_.index];
        s.component = nullptr;
        // From here on, handles to this component no longer resolve, and the next user of the slot
        // gets the new generation.
        ++s.generation;
        freeComponentSlots_.push_back(c->handle_.index);
        c->destroyed_ = true;
    }
    componentsDirty_ = true;
    // Components leave components_ at the next compaction; until then they are marked destroyed but
    // must stay valid, so their storage moves to a graveyard freed at the end of the frame.
    ObjectSlot& s = objectSlots_[o.handle_.index];
    uint32_t index = o.handle_.index;
    std::unique_ptr<GameObject> dead = std::move(s.object);
    ++s.generation;
    freeObjectSlots_.push_back(index);
    --liveObjects_;
    // Keep the memory until the compaction so pointers held in this frame's loops stay valid.
    for (auto& c : dead->components_) graveyardComponents_.push_back(std::move(c));
    dead->components_.clear();
    dead->children_.clear();
    graveyardObjects_.push_back(std::move(dead));
}

// Same hook order as destroyNow, for one component whose object lives on. Moving it to the
// graveyard keeps raw pointers in the phase and start lists readable until they are compacted.
void World::destroyComponentNow(Component& c) {
    if (c.destroyed_) return;
    c.destroyed_ = true;
    if (c.enabledCalled_) {
        c.enabledCalled_ = false;
        c.onDisable();
    }
    if (c.awoken_) c.onDestroy();
    stopRoutines(c);
    ComponentSlot& s = componentSlots_[c.handle_.index];
    s.component = nullptr;
    ++s.generation;
    freeComponentSlots_.push_back(c.handle_.index);
    auto& list = c.object_->components_;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == &c) {
            graveyardComponents_.push_back(std::move(*it));
            list.erase(it);
            break;
        }
    componentsDirty_ = true;
}

void World::endOfFrameRemovals() {
    // Timed removals that fell due.
    for (size_t i = 0; i < timedDestroys_.size();) {
        auto& t = timedDestroys_[i];
        if (t.due <= time_.time) {
            // Copied first, because the next line overwrites the entry that t refers to. The last
            // entry moves into place i, so i stays put to check that one too.
            TimedDestroy d = t;
            timedDestroys_[i] = timedDestroys_.back();
            timedDestroys_.pop_back();
            if (d.component.generation) {
                if (Component* c = resolveComponent(d.component)) destroy(*c);
            } else if (GameObject* o = resolve(d.object)) {
                destroy(*o);
            }
        } else {
            ++i;
        }
    }
    // Hooks may queue more removals; keep going until none are left.
    while (!pendingComponentRemovals_.empty() || !pendingObjectRemovals_.empty()) {
        // Takes the queue into a local, so removals asked for by hooks land in the emptied member
        // and are handled on the next pass of the loop.
        auto comps = std::move(pendingComponentRemovals_);
        pendingComponentRemovals_.clear();
        for (auto* c : comps)
            if (!c->destroyed_) destroyComponentNow(*c);
        auto objs = std::move(pendingObjectRemovals_);
        pendingObjectRemovals_.clear();
        for (auto* o : objs) {
            // An object may already be gone with its parent; its storage is in the graveyard then.
            if (resolve(o->handle_) == o) destroyNow(*o);
        }
    }
    // These lists hold raw pointers and the tests read destroyed_ through them, so compaction has
    // to come before the graveyards are cleared below.
    if (componentsDirty_) {
        components_.erase(std::remove_if(components_.begin(), components_.end(),
                                         [](Component* c) { return c->destroyed_; }),
                          components_.end());
        startQueue_.erase(std::remove_if(startQueue_.begin(), startQueue_.end(),
                                         [](Component* c) { return c->destroyed_; }),
                          startQueue_.end());
        for (auto& list : phaseLists_) {
            list.members.erase(std::remove_if(list.members.begin(), list.members.end(),
                                              [](Component* c) {
                                                  if (!c->destroyed_) return false;
                                                  c->listed_ = 0;
                                                  return true;
                                              }),
                               list.members.end());
            ++list.edits;
        }
        // Released owners no longer resolve, which drops their delayed calls along with the
        // cancelled ones.
        invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(),
                                      [this](const InvokeEntry& e) {
                                          return e.cancelled || !resolveComponent(e.ownerHandle);
                                      }),
                       invokes_.end());
        sceneListeners_.erase(
            std::remove_if(sceneListeners_.begin(), sceneListeners_.end(),
                           [this](const SceneListener& l) { return l.owned && !resolveComponent(l.owner); }),
            sceneListeners_.end());
        componentsDirty_ = false;
    }
    routines_.erase(
        std::remove_if(routines_.begin(), routines_.end(), [](const RoutineEntry& r) { return r.dead; }),
        routines_.end());
    graveyardComponents_.clear();
    graveyardObjects_.clear();
}

// ---- The frame --------------------------------------------------------------------------------

void World::ensureStarted(Component& c) {
    if (c.started_) return;
    c.started_ = true;
    c.start();
}

void World::runStartQueue() {
    // Starts run in creation order; a start may create more components, which start too.
    for (size_t i = 0; i < startQueue_.size(); ++i) {
        Component* c = startQueue_[i];
        if (c->destroyed_ || c->started_) continue;
        // Stays in the queue and is tried again on later calls, until it is active and enabled.
        if (!c->isActiveAndEnabled()) continue;
        ensureStarted(*c);
    }
    startQueue_.erase(std::remove_if(startQueue_.begin(), startQueue_.end(),
                                     [](Component* c) { return c->destroyed_ || c->started_; }),
                      startQueue_.end());
}

// Negative time counts as 0, so the clocks never run backwards.
void World::frame(float dt) {
    if (dt < 0.f) dt = 0.f;
    time_.unscaledDeltaTime = dt;
    time_.unscaledTime += dt;
    float scaled = dt * time_.timeScale;
    time_.time += scaled;
    ++time_.frameCount;

    runStartQueue();

    // Fixed steps.
    fixedAccumulator_ += scaled;
    const double step = time_.fixedDeltaTime;
    int steps = 0;
    // The small tolerance lets a step run when rounding leaves the sum a hair short of it.
    while (fixedAccumulator_ + 1e-9 >= step && steps < kMaxFixedStepsPerFrame) {
        fixedAccumulator_ -= step;
        ++steps;
        // During fixed steps, deltaTime is the step's length; the frame's own value is put back
        // after the loop.
        time_.deltaTime = float(step);
        visitPhase(FixedPhase, [this](Component& c) {
            ensureStarted(c);
            // start() may have switched the component off, so this is asked again before the hook.
            if (c.isActiveAndEnabled()) c.fixedUpdate();
        });
        // By index: a system's step may run hooks that add a system.
        for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->fixedStep(float(step));
    }
    // At the cap the backlog is dropped: a frame of 0.5 s runs 8 steps, or 0.16 s, and the other
    // 0.34 s is never simulated.
    if (steps == kMaxFixedStepsPerFrame && fixedAccumulator_ > step) fixedAccumulator_ = 0.0;
    time_.deltaTime = scaled;

    // Starts what the fixed steps created, so that it is ready before the first update.
    runStartQueue();
    visitPhase(UpdatePhase, [this](Component& c) {
        ensureStarted(c);
        if (c.isActiveAndEnabled()) c.update();
    });
    visitPhase(LatePhase, [](Component& c) {
        // A component switched on during the updates may be listed here without having started;
        // its lateUpdate waits until it has.
        if (c.started_) c.lateUpdate();
    });

    runDelayedCalls();
    runRoutines();
    endOfFrameRemovals();

    // By now no phase visit, delayed call or routine of this frame is running, so the old scene's
    // objects can go.
    if (scenePending_) {
        scenePending_ = false;
        doLoadScene(pendingScene_);
    }
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->frameEnd();
}

// ---- Scenes -----------------------------------------------------------------------------------

GameObject& World::instantiate(const Template& t, GameObject* parent) {
    return scene::instantiate(*this, t, parent, nullptr, nullptr);
}

GameObject& World::instantiate(const Template& t, const Vec3& position, const Quat& rotation,
                               GameObject* parent) {
    return scene::instantiate(*this, t, parent, &position, &rotation);
}

void World::loadScene(const std::string& nameOrPath) {
    doLoadScene(nameOrPath);
}

void World::requestSceneLoad(const std::string& nameOrPath) {
    pendingScene_ = nameOrPath;
    scenePending_ = true;
}

void World::doLoadScene(const std::string& nameOrPath) {
    // Only roots are tested for survives_, and a surviving root keeps its whole subtree.
    for (auto* r : std::vector<GameObject*>(rootObjects_))
        if (!r->survives_ && resolve(r->handle_) == r) destroyNow(*r);
    // Compacts the lists and frees the old scene before the new one is built.
    endOfFrameRemovals();
    scene::load(*this, assets::scenePath(nameOrPath));
    activeScene_ = nameOrPath;
    // Walks a copy, so a listener may add others; those are first called after the next load.
    auto listeners = sceneListeners_;
    for (auto& l : listeners) {
        if (l.owned && !resolveComponent(l.owner)) continue;
        l.f(nameOrPath);
    }
}

void World::addSceneLoadedListener(std::function<void(const std::string&)> f, Component* owner) {
    // The separate owned flag is needed because an absent owner gives an empty handle, which
    // resolves to null just as a dead owner's does.
    sceneListeners_.push_back({std::move(f), owner ? owner->handle_ : Handle{}, owner != nullptr});
}

void World::setApplicationFocus(bool focused) {
    if (focusFilter_ && !focusFilter_(focused)) return;
    // Components created by these hooks miss this focus change, as the count is taken first.
    size_t n = components_.size();
    for (size_t i = 0; i < n; ++i)
        if (components_[i]->isActiveAndEnabled()) components_[i]->onApplicationFocus(focused);
}

}  // namespace engine
