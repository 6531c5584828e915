// Places abilities at the start of a sub-level: a spawn roll, then a record chosen from the list in
// its priority order, then one obstacle that can see the main camera receives a holder of it
// (painted at once).
//
// The stage calls HandleAbilityAtRoundStart() once a sub-level is built:
//   if (auto* m = world().findObjectOfType<game::AbilityManager>()) m->HandleAbilityAtRoundStart();
// (or by name: sendMessage("HandleAbilityAtRoundStart") on the manager's object).
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "game/abilities/AllGameplayAbilities.h"

namespace game {

class AbilityManager : public engine::Component {
    TUMBRELIX_COMPONENT(AbilityManager)
  public:
    AbilityListRef abilitiesList;
    float SpawnChance = 20.f;  // percent, compared with a whole-number roll from 0 to 100
    // The stage controller's and the cannon's objects, set in the scene and read by nothing.
    engine::ObjectRef _buttonCan;
    engine::ObjectRef _Can;

    void start() override;

    // The whole decision: the spawn roll, then the choice and the placing.
    void HandleAbilityAtRoundStart();
    // True when SpawnChance is at least a uniform 0..100 draw cut to a whole number (so 20 gives 21 %).
    bool shouldPickAbility();
    // A 0..99 roll; the first record whose Rarity is at most the roll is placed on a visible
    // obstacle. No record, no candidate or no camera: nothing.
    void PickAbilityFromList();
    // The sub-level's obstacles (active, tagged "Obstacles", with a renderer of their own, neither
    // they nor an ancestor on the way out) that see the main camera.
    std::vector<engine::GameObject*> GetFrontFacingOBjects();
    // The same filter over a given list, kept in its order: a ray from each candidate towards the
    // camera, past the candidate's own colliders, must hit nothing or the camera's object.
    std::vector<engine::GameObject*> GetFrontFacingOBjects(
        const std::vector<engine::GameObject*>& candidates);

    // The records as taken from the list when the manager started.
    const std::vector<AbilityRef>& abilities() const;

  private:
    void AddAbility(const AbilityRef& chosenAbility, const std::vector<engine::GameObject*>& FrontObjects);
    AbilityListRef _abils;  // the list asset itself: its Abilities array is shared, not copied
};

}  // namespace game
