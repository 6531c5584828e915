/*
 * Puts an ability on a scene object and passes it to the cannon when a ball hits. AbilityManager
 * adds a holder, calls Initialize and then UpdateMaterial; onBallHit later arms from the record,
 * not from the copied fields. An object can carry several holders, which are used up from the
 * newest back.
 */
#include "game/abilities/AbilityHolder.h"

#include <vector>

#include "engine/core/World.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

namespace game {

namespace prop = engine::render::prop;
using engine::render::MeshRenderer;
using engine::render::PropertyBlock;

TUMBRELIX_DESCRIBE(AbilityHolder) {
    t.field("_abil", &AbilityHolder::_abil);
    t.field("Name", &AbilityHolder::Name);
    t.field("Icon", &AbilityHolder::Icon);
    t.field("GlowColor", &AbilityHolder::GlowColor);
    t.field("Rarity", &AbilityHolder::Rarity);
    t.field("Uses", &AbilityHolder::Uses);
    t.field("AlternativeProjectile", &AbilityHolder::AlternativeProjectile);
    t.field("OnlyShootAlternative", &AbilityHolder::OnlyShootAlternative);
    t.field("ShouldSpawnMultiple", &AbilityHolder::ShouldSpawnMultiple);
    t.field("NumberOfProjectiles", &AbilityHolder::NumberOfProjectiles);
    t.field("spreadOffset", &AbilityHolder::spreadOffset);
    t.field("ExtraForce", &AbilityHolder::ExtraForce);
    t.method("UpdateMaterial", &AbilityHolder::UpdateMaterial);
}

void AbilityHolder::Initialize(const AbilityRef& abil) {
    if (!abil) return;
    // record() returns this only while `_abil` is unset, so an ability set in data still decides
    // what is painted and armed after this call.
    source_ = abil;
    gameObject().setName(abil->assetName);
    Icon = abil->Icon;
    GlowColor = abil->GlowColor;
    Rarity = abil->Rarity;
    Uses = abil->Uses;
    AlternativeProjectile = abil->AlternativeProjectile;
    ShouldSpawnMultiple = abil->ShouldSpawnMultiple;
    NumberOfProjectiles = abil->NumberOfProjectiles;
    spreadOffset = abil->spreadOffset;
    ExtraForce = abil->ExtraForce;
}

void AbilityHolder::UpdateMaterial() {
    AbilityRef r = record();
    if (r) paint(r.get());
}

void AbilityHolder::paint(const Ability* with) {
    auto* renderer = gameObject().getComponent<MeshRenderer>();
    if (!renderer) return;
    if (with) {
        PropertyBlock block;
        block.setColour(prop::kGlowColour, with->GlowColor);
        block.setTexture(prop::kIcon, with->Icon);
        block.setFloat(prop::kGlowStrength, 1.f);
        renderer->setPropertyBlock(block);
        return;
    }
    // Taking the glow off keeps whatever else the block set.
    const PropertyBlock& old = renderer->propertyBlock();
    // Filled completely before it goes to the renderer, because `old` is read from the renderer's
    // current block until then.
    PropertyBlock kept;
    for (auto& [name, c] : old.colours())
        if (name != prop::kGlowColour) kept.setColour(name, c);
    for (auto& [name, t] : old.textures())
        if (name != prop::kIcon) kept.setTexture(name, t);
    for (auto& [name, f] : old.floats())
        if (name != prop::kGlowStrength) kept.setFloat(name, f);
    renderer->setPropertyBlock(kept);
}

// Climbs from the hit object through its parents and stops at the first with an unspent holder
// that has a record, so a parent's ability waits until the nearer ones are used up.
bool AbilityHolder::onBallHit(engine::GameObject& obstacle, ArmedAbility& into) {
    for (engine::GameObject* o = &obstacle; o; o = o->parent()) {
        std::vector<AbilityHolder*> live;
        for (auto* h : o->getComponents<AbilityHolder>())
            if (!h->spent_ && h->record()) live.push_back(h);
        if (live.empty()) continue;
        AbilityHolder* used = live.back();
        into.arm(used->record());
        used->spent_ = true;
        // What is now at the back is the next to be used. With holders A then B, the first hit
        // arms B and repaints with A; the second arms A and takes the glow off.
        live.pop_back();
        used->paint(live.empty() ? nullptr : live.back()->record().get());
        o->world().destroy(*used);
        return true;
    }
    return false;
}

}  // namespace game
