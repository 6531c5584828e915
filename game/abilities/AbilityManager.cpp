#include "game/abilities/AbilityManager.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "game/abilities/AbilityHolder.h"

namespace game {

using engine::GameObject;

TUMBRELIX_DESCRIBE(AbilityManager) {
    t.field("abilitiesList", &AbilityManager::abilitiesList);
    t.field("SpawnChance", &AbilityManager::SpawnChance);
    t.field("_buttonCan", &AbilityManager::_buttonCan);
    t.field("_Can", &AbilityManager::_Can);
    t.method("HandleAbilityAtRoundStart", &AbilityManager::HandleAbilityAtRoundStart);
}

namespace {

bool within(const GameObject* o, const GameObject* root) {
    for (; o; o = o->parent())
        if (o == root) return true;
    return false;
}

// A template being replaced keeps its blocks, tags and all, until the frame ends: an ability put on
// one of them would leave with it.
bool removalPending(const GameObject& o) {
    for (const GameObject* p = &o; p; p = p->parent())
        if (p->destroyPending()) return true;
    return false;
}

// Whether the hit belongs to the candidate itself: its own colliders, a child's, or its body's.
bool ownHit(const engine::physics::RaycastHit& hit, const GameObject& candidate) {
    if (within(hit.gameObject, &candidate)) return true;
    return hit.rigidbody && &hit.rigidbody->gameObject() == &candidate;
}

}  // namespace

void AbilityManager::start() {
    _abils = abilitiesList;
}

const std::vector<AbilityRef>& AbilityManager::abilities() const {
    static const std::vector<AbilityRef> none;
    return _abils ? _abils->Abilities : none;
}

void AbilityManager::HandleAbilityAtRoundStart() {
    if (shouldPickAbility()) PickAbilityFromList();
}

bool AbilityManager::shouldPickAbility() {
    const float x = engine::random::range(0.f, 100.f);
    const int r = int(std::trunc(x));
    return SpawnChance >= float(r);
}

void AbilityManager::PickAbilityFromList() {
    const int roll = engine::random::range(0, 100);
    AbilityRef chosen;
    for (const AbilityRef& a : abilities())
        if (a && a->Rarity <= float(roll)) {
            chosen = a;
            break;
        }
    if (!chosen) return;
    AddAbility(chosen, GetFrontFacingOBjects());
}

std::vector<GameObject*> AbilityManager::GetFrontFacingOBjects() {
    std::vector<GameObject*> candidates;
    for (GameObject* o : world().findAllWithTag("Obstacles"))
        if (!removalPending(*o) && o->getComponent<engine::render::MeshRenderer>()) candidates.push_back(o);
    return GetFrontFacingOBjects(candidates);
}

std::vector<GameObject*> AbilityManager::GetFrontFacingOBjects(const std::vector<GameObject*>& candidates) {
    std::vector<GameObject*> kept;
    const engine::render::Camera* cam = engine::render::Camera::main(world());
    if (!cam) return kept;
    const engine::Vec3 eye = cam->transform().position();
    auto& physics = engine::physics::PhysicsWorld::of(world());
    // A sub-level built this frame has not been stepped yet: its colliders must be in the
    // simulation, where their transforms put them, before the rays look for them.
    physics.syncTransforms();
    for (GameObject* c : candidates) {
        if (!c) continue;
        engine::Vec3 origin = c->transform().position();
        const engine::Vec3 direction = eye - origin;
        if (glm::length(direction) < 1e-4f) {
            kept.push_back(c);
            continue;
        }
        const engine::Vec3 unit = glm::normalize(direction);
        bool hidden = false;
        // The cast already skips a collider its origin is inside; a candidate whose own shape still
        // shows up (a child collider, a hollow shape) is stepped past, a few times at most.
        for (int tries = 0; tries < 8; ++tries) {
            engine::physics::RaycastHit hit;
            if (!physics.raycast(origin, direction, hit)) break;
            if (ownHit(hit, *c)) {
                origin = hit.point + unit * 0.01f;
                continue;
            }
            hidden = !(hit.gameObject && hit.gameObject->compareTag("MainCamera"));
            break;
        }
        if (!hidden) kept.push_back(c);
    }
    return kept;
}

void AbilityManager::AddAbility(const AbilityRef& chosenAbility,
                                const std::vector<GameObject*>& FrontObjects) {
    const size_t n = FrontObjects.size();
    if (n == 0 || !chosenAbility) return;
    // The draw is over [0, n - 1] both ends included, cut to a whole number: the last candidate is
    // reached only by a draw of exactly n - 1.
    size_t index = size_t(engine::random::range(0.f, float(n - 1)));
    if (index >= n) index = n - 1;
    GameObject& target = *FrontObjects[index];
    auto& holder = target.addComponent<AbilityHolder>();
    holder.Initialize(chosenAbility);
    holder.UpdateMaterial();
    engine::log::info("AbilityManager: {} placed on an obstacle", chosenAbility->assetName);
}

}  // namespace game
