// The manager: the spawn roll, the choice by priority and rarity, the line of sight to the camera,
// and placing a painted holder.
#include <gtest/gtest.h>

#include <map>

#include "game/abilities/AbilityHolder.h"
#include "game/abilities/AbilityManager.h"
#include "tests/game/abilities/AbilityFixture.h"

using namespace engine;
using game::AbilityHolder;
using game::AbilityManager;

class Manager : public AbilityFixture {
  protected:
    AbilityManager& manager(std::vector<game::AbilityRef> records, float spawnChance = 100.f) {
        auto list = std::make_shared<game::AllGameplayAbilities>();
        list->assetName = "TestList";
        list->Abilities = std::move(records);
        auto& m = world->createObject("Abilities").addComponent<AbilityManager>();
        m.abilitiesList = list;
        m.SpawnChance = spawnChance;
        frame();  // its start takes the list
        return m;
    }
    int holders() const { return int(world->findObjectsOfType<AbilityHolder>().size()); }
};

TEST_F(Manager, TheSpawnRollComparesTheChanceWithAWholeNumberFrom0To100) {
    struct Case {
        float chance;
        double lo, hi;  // share of calls that say yes
    } cases[] = {
        {20.f, 0.20, 0.22},   // 21 %: any draw below 21
        {0.f, 0.005, 0.015},  // 1 %: a draw below 1 still truncates to 0
        {100.f, 1.0, 1.0},
        {-1.f, 0.0, 0.0},
    };
    auto& m = manager({});
    const int n = 40000;
    for (auto& c : cases) {
        m.SpawnChance = c.chance;
        int yes = 0;
        for (int i = 0; i < n; ++i) yes += m.shouldPickAbility();
        double share = double(yes) / n;
        EXPECT_GE(share, c.lo) << "SpawnChance " << c.chance;
        EXPECT_LE(share, c.hi) << "SpawnChance " << c.chance;
    }
}

TEST_F(Manager, TheFirstRecordTheRollAllowsIsChosenInListOrder) {
    auto& obstacle = block("Block", {0, 0.5f, -18});
    auto& m = manager({record("A", 90.f), record("B", 50.f), record("C", 0.f)});
    std::map<std::string, int> got;
    const int n = 4000;
    for (int i = 0; i < n; ++i) {
        m.PickAbilityFromList();
        auto hs = obstacle.getComponents<AbilityHolder>();
        ASSERT_EQ(hs.size(), size_t(i + 1));  // each placing adds a holder
        ++got[hs.back()->record()->assetName];
    }
    EXPECT_NEAR(got["A"] / double(n), 0.10, 0.02);
    EXPECT_NEAR(got["B"] / double(n), 0.40, 0.03);
    EXPECT_NEAR(got["C"] / double(n), 0.50, 0.03);
}

TEST_F(Manager, RecordsThatAllNeedARollAbove99AreNeverPlaced) {
    block("Block", {0, 0.5f, -18});
    auto& m = manager({record("A", 99.5f), record("B", 100.f), record("C", 250.f)});
    for (int i = 0; i < 2000; ++i) m.HandleAbilityAtRoundStart();
    EXPECT_EQ(holders(), 0);
}

TEST_F(Manager, ACandidateBehindABlockIsLeftOutAndAVisibleOneKept) {
    // The camera looks from (0, 3.7, 10); Hidden has a wall between it and the camera.
    auto& hidden = block("Hidden", {0, 0.5f, -18});
    auto& wall = block("Wall", {0, 1.f, -14}, "Untagged");
    wall.transform().setLocalScale({4, 4, 1});
    auto& visible = block("Visible", {6, 0.5f, -18});
    auto& behind = block("BehindObstacle", {6, 0.5f, -19.5f});  // hidden by Visible itself
    auto& m = manager({});
    EXPECT_EQ(m.GetFrontFacingOBjects({&hidden, &visible, &behind}), (std::vector<GameObject*>{&visible}));

    // A hit on the camera's own collider does not hide anything.
    wall.setTag("MainCamera");
    EXPECT_EQ(m.GetFrontFacingOBjects({&hidden, &visible}), (std::vector<GameObject*>{&hidden, &visible}));
}

TEST_F(Manager, ARoundStartPlacesAPaintedHolderOnAVisibleObstacleOfTheSubLevel) {
    auto rec = record("Blaster", 0.f, 2);
    auto& m = manager({rec});
    // The sub-level is built in the frame the round starts, before any physics step: the rays
    // must see its blocks all the same.
    auto& hidden = block("Hidden", {0, 0.5f, -18});
    auto& cover = block("Cover", {0, 0.5f, -16.5f});
    block("Scenery", {-5, 0.5f, -18}, "Untagged");
    m.HandleAbilityAtRoundStart();
    ASSERT_EQ(holders(), 1);
    auto* h = world->findObjectOfType<AbilityHolder>();
    EXPECT_EQ(&h->gameObject(), &cover);
    EXPECT_EQ(cover.name(), "Blaster");
    EXPECT_EQ(hidden.getComponents<AbilityHolder>().size(), 0u);
    auto* r = cover.getComponent<render::MeshRenderer>();
    EXPECT_EQ(r->effectiveColour(render::prop::kGlowColour), rec->GlowColor);
    EXPECT_EQ(r->effectiveFloat(render::prop::kGlowStrength), 1.f);
}

TEST_F(Manager, WithTwoVisibleCandidatesTheFirstPracticallyAlwaysReceivesIt) {
    auto& first = block("First", {-3, 0.5f, -18});
    auto& second = block("Second", {3, 0.5f, -18});
    auto& m = manager({record("A")});
    for (int i = 0; i < 500; ++i) m.PickAbilityFromList();
    EXPECT_EQ(first.getComponents<AbilityHolder>().size(), 500u);
    EXPECT_EQ(second.getComponents<AbilityHolder>().size(), 0u);
}

TEST_F(Manager, ObjectsOnTheirWayOutAreNeverCandidates) {
    auto& m = manager({record("A")});
    auto& leaving = block("Leaving", {-3, 0.5f, -18});
    auto& oldTemplate = world->createObject("OldTemplate");
    auto& inLeavingTemplate = block("InLeavingTemplate", {0, 0.5f, -18});
    inLeavingTemplate.transform().setParent(&oldTemplate.transform());
    auto& staying = block("Staying", {3, 0.5f, -18});
    world->destroy(leaving);
    world->destroy(oldTemplate);  // its blocks keep their tag until the frame ends
    EXPECT_EQ(m.GetFrontFacingOBjects(), std::vector<GameObject*>{&staying});
}

TEST_F(Manager, NoCameraNoCandidatesOrNoListPlacesNothing) {
    auto& m = manager({record("A")});
    m.HandleAbilityAtRoundStart();  // no obstacles
    EXPECT_EQ(holders(), 0);
    block("Block", {0, 0.5f, -18});
    world->destroyImmediate(*world->findWithTag("MainCamera"));
    m.HandleAbilityAtRoundStart();
    EXPECT_EQ(holders(), 0);
    auto& bare = world->createObject("Bare").addComponent<AbilityManager>();
    bare.SpawnChance = 100.f;
    frame();
    bare.HandleAbilityAtRoundStart();
    EXPECT_EQ(holders(), 0);
}
