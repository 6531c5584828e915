// An ability record: a power-up described in a data file, assets/abilities/<asset name>.json, one
// file per ability. Records are shared and never written at run time; holders and the cannon keep
// a reference or a copy of the values.
//
//   {"Name": "Spread Shot", "Icon": "abilitySpread", "GlowColor": "#30e0ff", "Rarity": 40,
//    "Uses": 3, "AlternativeProjectile": null, "OnlyShootAlternative": false,
//    "ShouldSpawnMultiple": true, "NumberOfProjectiles": 3, "spreadOffset": [0.9, 0, 0],
//    "ExtraForce": 0}
//
// Name, Icon and Uses must be set; another field left out keeps the default below. A field the
// record does not have is refused.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"
#include "engine/render/Texture.h"

namespace game {

struct Ability {
    // The asset's own name (its file name without .json), distinct from `Name`.
    std::string assetName;

    std::string Name;
    engine::render::TextureRef Icon;
    engine::Vec4 GlowColor{1.f};
    // The manager may choose the ability only when its 0..99 roll is at least this.
    float Rarity = 0.f;
    // Shots the cannon fires with the ability once a ball has picked it up.
    int Uses = 1;
    engine::Template AlternativeProjectile;
    bool OnlyShootAlternative = false;
    bool ShouldSpawnMultiple = false;
    int NumberOfProjectiles = 1;
    // Between neighbouring projectiles of one shot, in metres, across the aim (x right, y up,
    // z along the aim).
    engine::Vec3 spreadOffset{0.f};
    // Added to the push the cannon gives each projectile (the same units as force x 1000).
    float ExtraForce = 0.f;
};

using AbilityRef = std::shared_ptr<const Ability>;

}  // namespace game

namespace engine {
// An ability by its asset name ("HeavyBall"), or null; a missing or bad record is refused when the
// naming file loads, with the record's own error.
template <>
struct Codec<game::AbilityRef> {
    static void read(const Json& j, game::AbilityRef& v, LoadContext& c);
    static Json write(const game::AbilityRef& v) { return v ? Json(v->assetName) : Json(nullptr); }
};
}  // namespace engine
