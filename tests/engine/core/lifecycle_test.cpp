// Object and component lifecycle, handles, the tag index and transforms.
#include <gtest/gtest.h>

#include "TestComponents.h"
#include "engine/core/World.h"

using namespace engine;
using coretest::journal;
using coretest::Recorder;
using Journal = std::vector<std::string>;

namespace {

// Each test has a World of its own, but the journal is shared by the whole process, so lines from
// an earlier test would spoil the comparisons if SetUp did not empty it.
class Lifecycle : public ::testing::Test {
  protected:
    void SetUp() override { journal().clear(); }
    World world;
    // The label goes in through the constructor because awake and onEnable run inside addComponent
    // on an active object. Set afterwards, it would miss those two lines.
    Recorder& add(GameObject& o, const std::string& label) { return o.addComponent<Recorder>(label); }
};

// Records what it sees of the world in its own start, to check the order across objects.
class SpawnsInUpdate : public Component {
    TUMBRELIX_COMPONENT(SpawnsInUpdate)
  public:
    void update() override {
        // Without this guard every frame would add one more Recorder.
        if (done) return;
        done = true;
        // The new component wakes inside this call, so late.awake and late.onEnable stand before
        // "spawned" in the journal.
        gameObject().addComponent<Recorder>("late");
        journal().push_back("spawned");
    }
    bool done = false;
};
TUMBRELIX_DESCRIBE(SpawnsInUpdate) {}

}  // namespace

TEST_F(Lifecycle, HooksRunInOrderAndStartComesBeforeTheFirstUpdate) {
    auto& o = world.createObject("A");
    auto& r = add(o, "a");
    // Recorder leaves its updates out of the journal by default, and this test needs them to show
    // that start comes first.
    r.updates = true;
    EXPECT_EQ(journal(), (Journal{"a.awake", "a.onEnable"}));  // at once, on an active object
    world.frame(1.f / 60);
    world.frame(1.f / 60);
    EXPECT_EQ(journal(), (Journal{"a.awake", "a.onEnable", "a.start", "a.update", "a.update"}));

    journal().clear();
    // Switching off and on again repeats onDisable and onEnable only. Neither awake nor start runs
    // a second time, as the last journal of this test shows.
    o.setActive(false);
    o.setActive(true);
    world.destroy(o);
    EXPECT_EQ(journal(), (Journal{"a.onDisable", "a.onEnable"}));  // removal waits for the frame's end
    // The object still gets its update in the frame that removes it, and only then onDisable and
    // onDestroy.
    world.frame(1.f / 60);
    EXPECT_EQ(journal(), (Journal{"a.onDisable", "a.onEnable", "a.update", "a.onDisable", "a.onDestroy"}));
}

TEST_F(Lifecycle, InactiveObjectsWakeWhenActivatedAndComponentsAddedMidFrameStartNextFrame) {
    auto& parent = world.createObject("P");
    // Switched off before the child exists, so the child is inactive through its parent and adding
    // a component to it wakes nothing.
    parent.setActive(false);
    auto& child = world.createObject("C", &parent);
    add(child, "c");
    EXPECT_TRUE(journal().empty());
    parent.setActive(true);
    EXPECT_EQ(journal(), (Journal{"c.awake", "c.onEnable"}));

    journal().clear();
    child.addComponent<SpawnsInUpdate>();
    // "c" starts in this frame. "late" is added once the update phase is running, so its start
    // waits for the second frame.
    world.frame(1.f / 60);  // spawns "late" during update
    world.frame(1.f / 60);
    EXPECT_EQ(journal(), (Journal{"c.start", "late.awake", "late.onEnable", "spawned", "late.start"}));
}

TEST_F(Lifecycle, DelayedRemovalAndHandlesReadAbsentAfterwards) {
    auto& o = world.createObject("Crate");
    auto& r = add(o, "r");
    ObjectRef oref(&o);
    Ref<Recorder> cref(&r);
    world.destroy(o, 0.5f);
    for (int i = 0; i < 20; ++i) world.frame(0.02f);  // 0.4 s
    EXPECT_TRUE(oref);
    // Six more frames make 26 x 0.02 = 0.52 s, just past the delay of 0.5 s, with a frame to spare
    // for rounding.
    for (int i = 0; i < 6; ++i) world.frame(0.02f);
    EXPECT_FALSE(oref);
    EXPECT_FALSE(cref);
    EXPECT_EQ(cref.get(), nullptr);

    // A new object may take the freed slot; the old handle still reads absent.
    auto& again = world.createObject("Other");
    EXPECT_FALSE(oref);
    EXPECT_NE(ObjectRef(&again), oref);
}

TEST_F(Lifecycle, RemovingOneComponentLeavesTheObject) {
    auto& o = world.createObject("A");
    auto& r = add(o, "a");
    Ref<Recorder> ref(&r);
    world.destroy(r);
    // Removing a component waits for the end of the frame too, so the handle holds until then.
    EXPECT_TRUE(ref);
    world.frame(0.02f);
    EXPECT_FALSE(ref);
    EXPECT_EQ(o.getComponent<Recorder>(), nullptr);
    EXPECT_EQ(world.find("A"), &o);
}

TEST_F(Lifecycle, TagIndexFollowsRetagDeactivationAndDestruction) {
    std::vector<GameObject*> blocks;
    for (int i = 0; i < 5; ++i) {
        auto& b = world.createObject("Block" + std::to_string(i));
        b.setTag("Obstacles");
        blocks.push_back(&b);
    }
    EXPECT_EQ(world.countWithTag("Obstacles"), 5u);
    // Retagging and switching off count at once, while destruction waits: 5 - 2 = 3 before the
    // frame and 2 after it.
    blocks[0]->setTag("Untagged");
    blocks[1]->setActive(false);
    world.destroy(*blocks[2]);
    EXPECT_EQ(world.countWithTag("Obstacles"), 3u);  // still there until the end of the frame
    world.frame(0.02f);
    EXPECT_EQ(world.countWithTag("Obstacles"), 2u);
    blocks[1]->setActive(true);
    blocks[0]->setTag("Obstacles");
    // Blocks 0, 1, 3 and 4 are left, and block 2 is gone for good.
    EXPECT_EQ(world.countWithTag("Obstacles"), 4u);
    EXPECT_EQ(world.countWithTag("Untagged"), 0u);

    // An inactive parent hides its tagged children too.
    auto& holder = world.createObject("Holder");
    blocks[3]->transform().setParent(&holder.transform());
    holder.setActive(false);
    // Block 3 drops out through its parent, which leaves blocks 0, 1 and 4.
    EXPECT_EQ(world.countWithTag("Obstacles"), 3u);
    auto* found = world.findWithTag("Obstacles");
    // Any of the three may be found, so only the tag is checked.
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->compareTag("Obstacles"));
    EXPECT_EQ(world.findWithTag("Nothing"), nullptr);
}

TEST_F(Lifecycle, FindByNamePathAndType) {
    auto& canvas = world.createObject("Canvas");
    auto& hud = world.createObject("HUD", &canvas);
    auto& score = world.createObject("Score", &hud);
    add(score, "s");
    EXPECT_EQ(world.find("Canvas/HUD/Score"), &score);
    EXPECT_EQ(world.find("Score"), &score);
    // A path that matches only in part finds nothing, not the last object that did match.
    EXPECT_EQ(world.find("Canvas/Nope"), nullptr);
    EXPECT_EQ(canvas.getComponentInChildren<Recorder>()->label, "s");
    // The search upwards begins with the object itself: the only Recorder is on Score. It does not
    // look below, so HUD finds none.
    EXPECT_EQ(score.getComponentInParent<Recorder>()->label, "s");
    EXPECT_EQ(hud.getComponentInParent<Recorder>(), nullptr);
    EXPECT_EQ(world.findObjectsOfType<Recorder>().size(), 1u);
    EXPECT_EQ(score.path(), "Canvas/HUD/Score");
    EXPECT_NE(score.getComponent("Recorder"), nullptr);
}

TEST(Transforms, WorldPoseThroughParentsAndRotations) {
    World world;
    auto& parent = world.createObject("P");
    auto& child = world.createObject("C", &parent);
    parent.transform().setPosition({10, 0, 0});
    parent.transform().setRotation(eulerDegrees({0, 90, 0}));
    parent.transform().setLocalScale({2, 2, 2});
    child.transform().setLocalPosition({0, 0, -1});  // one unit ahead of the parent, scaled by 2
    auto near = [](Vec3 a, Vec3 b) { return glm::length(a - b) < 1e-4f; };
    EXPECT_TRUE(near(parent.transform().forward(), {-1, 0, 0}));
    // The local (0, 0, -1) is scaled to (0, 0, -2), turned by 90 degrees about Y to (-2, 0, 0) and
    // moved by (10, 0, 0), which gives (8, 0, 0).
    EXPECT_TRUE(near(child.transform().position(), {8, 0, 0}));
    EXPECT_TRUE(near(child.transform().lossyScale(), {2, 2, 2}));

    // Reparenting keeps the world pose.
    child.transform().setParent(nullptr);
    EXPECT_TRUE(near(child.transform().position(), {8, 0, 0}));

    // A quarter turn about the world Y line through (10, 0, 0).
    child.transform().rotateAround({10, 0, 0}, {0, 1, 0}, 90.f);
    // Seen from the axis the child is at (-2, 0, 0). The quarter turn takes that to (0, 0, 2), so
    // it ends at (10, 0, 2).
    EXPECT_TRUE(near(child.transform().position(), {10, 0, 2}));

    child.transform().setPosition({0, 0, 0});
    // Quat takes w first, so this is the identity, which faces -Z.
    child.transform().setRotation(Quat(1, 0, 0, 0));
    child.transform().lookAt({0, 0, 5});
    EXPECT_TRUE(near(child.transform().forward(), {0, 0, 1}));
    child.transform().rotate({0, 90, 0});  // about its own up axis
    EXPECT_TRUE(near(child.transform().forward(), {1, 0, 0}));
    EXPECT_TRUE(near(child.transform().right(), {0, 0, 1}));
    EXPECT_TRUE(near(child.transform().up(), {0, 1, 0}));
}
