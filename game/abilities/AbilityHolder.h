// Carries an ability on a scene object (an obstacle): a copy of the record's values, and the
// ability's glow painted on the object's renderer. The manager adds one and initializes it; a
// ball that hits the object arms the cannon with it (onBallHit).
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"
#include "engine/render/Texture.h"
#include "game/abilities/Ability.h"
#include "game/abilities/ArmedAbility.h"

namespace game {

class AbilityHolder : public engine::Component {
    TUMBRELIX_COMPONENT(AbilityHolder)
  public:
    AbilityRef _abil;  // set in data only; Initialize leaves it
    std::string Name;  // set in data only
    engine::render::TextureRef Icon;
    engine::Vec4 GlowColor{1.f};
    float Rarity = 0.f;
    int Uses = 1;
    engine::Template AlternativeProjectile;
    bool OnlyShootAlternative = false;  // set in data only
    bool ShouldSpawnMultiple = false;
    int NumberOfProjectiles = 1;
    engine::Vec3 spreadOffset{0.f};
    float ExtraForce = 0.f;

    // Makes the holder carry `abil`: renames its object to the asset name and copies the values.
    void Initialize(const AbilityRef& abil);
    // Paints this object's renderer with the ability's glow and icon (only this renderer: others of
    // the same material stay as they are). Without a record or a renderer, paints nothing.
    void UpdateMaterial();

    // The record the holder stands for: `_abil` when data set it, else the one it was initialized
    // from; null when it has neither.
    AbilityRef record() const { return _abil ? _abil : source_; }

    // A ball hit `obstacle` (or a child of it): the newest holder found on it or its parents arms
    // `into` with its record and is spent (removed, the glow taken off or repainted with the holder
    // under it). Returns whether something was armed.
    static bool onBallHit(engine::GameObject& obstacle, ArmedAbility& into);

  private:
    void paint(const Ability* with);
    AbilityRef source_;
    bool spent_ = false;  // removal waits for the frame's end; a second ball must not take it again
};

}  // namespace game
