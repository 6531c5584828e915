// Holders: carrying a record, painting their own renderer, arming the cannon when a ball hits.
#include <gtest/gtest.h>

#include "engine/core/Handle.h"
#include "game/abilities/AbilityBlast.h"
#include "game/abilities/AbilityHolder.h"
#include "game/abilities/ArmedAbility.h"
#include "tests/game/abilities/AbilityFixture.h"

using namespace engine;
using game::AbilityHolder;
namespace prop = engine::render::prop;

// Follows an ability holder through its life: it takes values from a record, paints its block, and
// hands the record to an ArmedAbility when a ball strikes. Painting goes to the renderer's own
// properties, because the blocks share one material. A hit spends the holder at once, while the
// component itself disappears when the frame ends, so several checks run before a frame is stepped
// on purpose. The last test covers the blast projectile, which needs real physics steps to land.
TEST_F(AbilityFixture, InitializeRenamesTheObjectToTheAssetNameAndCopiesTheValues) {
    auto rec = record("HeavyBall", 50.f, 2);
    rec->ExtraForce = 9000.f;
    rec->spreadOffset = {0.5f, 0.f, 0.f};
    rec->NumberOfProjectiles = 3;
    rec->ShouldSpawnMultiple = true;
    rec->OnlyShootAlternative = true;
    auto& o = block("Block2", {0, 0.5f, 0});
    auto& h = o.addComponent<AbilityHolder>();
    h.Initialize(rec);
    EXPECT_EQ(o.name(), "HeavyBall");  // the asset's name, not the record's Name
    EXPECT_EQ(h.Icon, rec->Icon);
    EXPECT_EQ(h.GlowColor, rec->GlowColor);
    EXPECT_EQ(h.Rarity, 50.f);
    EXPECT_EQ(h.Uses, 2);
    EXPECT_EQ(h.ExtraForce, 9000.f);
    EXPECT_EQ(h.spreadOffset, rec->spreadOffset);
    EXPECT_EQ(h.NumberOfProjectiles, 3);
    EXPECT_TRUE(h.ShouldSpawnMultiple);
    // What only data sets stays as it was.
    EXPECT_FALSE(h._abil);
    // The record has a Name and sets OnlyShootAlternative, yet neither reaches the holder's own
    // fields. Code that needs them must go through record(), which still returns the complete
    // record.
    EXPECT_EQ(h.Name, "");
    EXPECT_FALSE(h.OnlyShootAlternative);
    EXPECT_EQ(h.record(), rec);
}

TEST_F(AbilityFixture, TwoHoldersOfOneRecordHoldEqualIndependentCopies) {
    auto rec = record("SpreadShot", 30.f, 3);
    auto& a = block("A", {0, 0.5f, 0}).addComponent<AbilityHolder>();
    auto& b = block("B", {2, 0.5f, 0}).addComponent<AbilityHolder>();
    a.Initialize(rec);
    b.Initialize(rec);
    EXPECT_EQ(a.Uses, b.Uses);
    EXPECT_EQ(a.GlowColor, b.GlowColor);
    a.Uses = 1;
    a.GlowColor = {0, 0, 1, 1};
    // With the holder's copy cut to 1 and the record raised to 7, the other holder must still read
    // 3, the value at the time of Initialize.
    rec->Uses = 7;  // a record changed afterwards reaches neither
    EXPECT_EQ(b.Uses, 3);
    EXPECT_EQ(b.GlowColor, Vec4(1.f, 0.5f, 0.f, 1.f));
    EXPECT_EQ(a.gameObject().name(), "SpreadShot");
    EXPECT_EQ(b.gameObject().name(), "SpreadShot");
}

TEST_F(AbilityFixture, UpdateMaterialPaintsOnlyItsOwnRenderer) {
    auto rec = record("Blaster");
    auto& a = block("A", {0, 0.5f, 0});
    auto& b = block("B", {2, 0.5f, 0});
    auto* ra = a.getComponent<render::MeshRenderer>();
    auto* rb = b.getComponent<render::MeshRenderer>();
    // The premise of the test: if the blocks had separate materials, an unpainted second block
    // would prove nothing.
    ASSERT_EQ(ra->sharedMaterial(), rb->sharedMaterial());
    auto& h = a.addComponent<AbilityHolder>();
    h.UpdateMaterial();  // nothing to paint with yet
    EXPECT_FALSE(ra->hasPropertyBlock());

    h.Initialize(rec);
    h.UpdateMaterial();
    EXPECT_EQ(ra->effectiveColour(prop::kGlowColour), rec->GlowColor);
    EXPECT_EQ(ra->effectiveTexture(prop::kIcon), rec->Icon);
    EXPECT_EQ(ra->effectiveFloat(prop::kGlowStrength), 1.f);
    EXPECT_GT(ra->surface().glowStrength, 0.f);
    EXPECT_FALSE(rb->hasPropertyBlock());
    EXPECT_EQ(rb->surface().glowStrength, 0.f);
    EXPECT_FALSE(rb->surface().icon);
    // The colour must not land in the shared material either, or other blocks drawn with it would
    // glow as well.
    EXPECT_FALSE(ra->sharedMaterial()->properties().hasColour(prop::kGlowColour));

    // A record set in data wins over the one it was initialized from.
    auto other = record("Other");
    other->GlowColor = {0, 1, 0, 1};
    h._abil = other;
    // Initialize is not called again, so the new green has to come from _abil at the moment of
    // painting.
    h.UpdateMaterial();
    EXPECT_EQ(ra->effectiveColour(prop::kGlowColour), Vec4(0, 1, 0, 1));
}

TEST_F(AbilityFixture, ABallHitArmsTheRecordForItsUsesAndSpendsTheHolder) {
    auto rec = record("SpreadShot", 0.f, 3);
    auto& o = block("Block", {0, 0.5f, 0});
    auto& h = o.addComponent<AbilityHolder>();
    h.Initialize(rec);
    h.UpdateMaterial();
    // This handle turns empty when the component is destroyed, so it can be tested after the
    // frame, when a plain pointer would dangle.
    Ref<AbilityHolder> held(&h);

    game::ArmedAbility armed;
    // A block without a holder answers false and leaves the cannon unarmed, so the caller can pass
    // in whatever the ball struck.
    EXPECT_FALSE(AbilityHolder::onBallHit(block("Plain", {3, 0.5f, 0}), armed));
    EXPECT_FALSE(armed.armed());
    EXPECT_TRUE(AbilityHolder::onBallHit(o, armed));
    EXPECT_EQ(armed.record(), rec);
    EXPECT_EQ(armed.shotsLeft(), 3);
    EXPECT_FALSE(AbilityHolder::onBallHit(o, armed));  // a second ball in the same frame finds it spent
    auto* r = o.getComponent<render::MeshRenderer>();
    // The glow and icon are gone before a frame has run, so a spent block does not go on
    // advertising an ability.
    EXPECT_EQ(r->surface().glowStrength, 0.f);
    EXPECT_FALSE(r->surface().icon);
    frame();
    EXPECT_FALSE(held);

    for (int shot = 1; shot <= 3; ++shot) {
        // The count falls 3, 2, 1, 0. The last shot still returns the record and disarms the
        // cannon in the same call, so the caller must keep the returned record for that launch.
        EXPECT_EQ(armed.takeShot(), rec) << "shot " << shot;
        EXPECT_EQ(armed.shotsLeft(), 3 - shot);
    }
    EXPECT_FALSE(armed.armed());
    EXPECT_EQ(armed.takeShot(), nullptr);  // plain balls again
}

TEST_F(AbilityFixture, AHitOnAChildColliderFindsTheHolderAboveAndTheNewestHolderGoesFirst) {
    auto first = record("First"), second = record("Second");
    second->GlowColor = {0, 1, 0, 1};
    auto& o = block("Block", {0, 0.5f, 0});
    auto& child = world->createObject("Part", &o);
    // UpdateMaterial is not called for either holder here, so the first one's colour checked below
    // can come only from the repaint that onBallHit does after spending the second.
    o.addComponent<AbilityHolder>().Initialize(first);
    o.addComponent<AbilityHolder>().Initialize(second);
    game::ArmedAbility armed;
    ASSERT_TRUE(AbilityHolder::onBallHit(child, armed));
    EXPECT_EQ(armed.record(), second);
    // The holder under it shows again.
    EXPECT_EQ(o.getComponent<render::MeshRenderer>()->effectiveColour(prop::kGlowColour), first->GlowColor);
    // No frame has passed, so the spent second holder is still on the block and has to be skipped
    // to reach the first.
    ASSERT_TRUE(AbilityHolder::onBallHit(o, armed));
    EXPECT_EQ(armed.record(), first);
}

TEST_F(AbilityFixture, ABlastProjectilePushesTheObstaclesNearItsLandingOnly) {
    auto& near = block("Near", {1.5f, 0.5f, 0});
    auto& far = block("Far", {9.f, 0.5f, 0});
    auto& ground = world->createObject("Ground");
    ground.transform().setPosition({0, -0.5f, 0});
    // Centred at -0.5 and one metre thick, the ground has its top at height 0, where the blocks
    // centred at 0.5 rest.
    ground.transform().setLocalScale({40, 1, 40});
    ground.addComponent<physics::BoxCollider>();
    auto& shell = world->instantiate(assets::loadTemplate("abilities/blastBall"), Vec3(0, 3, 0),
                                     Quat(1.f, 0.f, 0.f, 0.f));
    ObjectRef shellRef(&shell);
    // Sixty frames are one second, which must cover the fall from height 3, the burst and the near
    // block's slide of more than half a metre.
    frame(60);  // it falls onto the ground and bursts
    EXPECT_FALSE(shellRef);
    auto speed = [](GameObject& o) { return glm::length(o.getComponent<physics::RigidBody>()->velocity()); };
    EXPECT_GT(glm::length(near.transform().position() - Vec3(1.5f, 0.5f, 0)), 0.5f);
    EXPECT_LT(glm::length(far.transform().position() - Vec3(9.f, 0.5f, 0)), 0.01f);
    EXPECT_LT(speed(far), 0.01f);
}
