// The frame's phases visit only the components whose types have the phase's hook, in creation
// order, and follow components switched on, off or removed while a phase runs as a walk over every
// component would.
#include <gtest/gtest.h>

#include <functional>

#include "TestComponents.h"
#include "engine/core/World.h"

using namespace engine;
using coretest::journal;
using Journal = std::vector<std::string>;

namespace {

// Journals its hooks as "<label>.<hook>"; `act` runs after the journal line of the hook it names.
class Stepper : public Component {
    TUMBRELIX_COMPONENT(Stepper)
  public:
    std::string label = "s";
    std::string actIn;  // "fixed", "update" or "late"
    std::function<void()> act;

    void start() override { note("start"); }
    void fixedUpdate() override { note("fixed"); }
    void update() override { note("update"); }
    void lateUpdate() override { note("late"); }
    void onDisable() override { journal().push_back(label + ".onDisable"); }
    void onDestroy() override { journal().push_back(label + ".onDestroy"); }

  private:
    void note(const std::string& hook) {
        journal().push_back(label + "." + hook);
        if (act && hook == actIn) {
            auto once = std::move(act);
            act = nullptr;
            once();
        }
    }
};
TUMBRELIX_DESCRIBE(Stepper) {}

// Only a start: it takes part in no phase once started.
class StartsOnly : public Component {
    TUMBRELIX_COMPONENT(StartsOnly)
  public:
    void start() override { journal().push_back("n.start"); }
};
TUMBRELIX_DESCRIBE(StartsOnly) {}

// Only a late update.
class LateOnly : public Component {
    TUMBRELIX_COMPONENT(LateOnly)
  public:
    void start() override { journal().push_back("l.start"); }
    void lateUpdate() override { journal().push_back("l.late"); }
};
TUMBRELIX_DESCRIBE(LateOnly) {}

// Inherits its update from a base that has one.
class StepperKin : public Stepper {
    TUMBRELIX_COMPONENT(StepperKin)
};
TUMBRELIX_DESCRIBE(StepperKin) {}

class FramePhases : public ::testing::Test {
  protected:
    void SetUp() override { journal().clear(); }
    World world;
    // One fixed step and one update per frame.
    void frame() { world.frame(float(world.time().fixedDeltaTime)); }
    Stepper& stepper(const std::string& label) {
        auto& s = world.createObject(label).addComponent<Stepper>();
        s.label = label;
        return s;
    }
};

}  // namespace

TEST(FramePhaseTypes, ATypeTakesPartInThePhasesOfTheHooksItOverrides) {
    struct Case {
        const TypeInfo& type;
        uint8_t phases;
    } cases[] = {
        {Stepper::staticType(), Component::kAllPhases},
        {StepperKin::staticType(), Component::kAllPhases},
        {StartsOnly::staticType(), 0},
        {LateOnly::staticType(), Component::kLatePhase},
        {coretest::Recorder::staticType(), Component::kUpdatePhase},
    };
    for (const auto& c : cases) EXPECT_EQ(c.type.phases, c.phases) << c.type.name;
}

TEST_F(FramePhases, EachPhaseRunsInCreationOrderAndStartsComeFirst) {
    stepper("a");
    world.createObject("n").addComponent<StartsOnly>();
    world.createObject("l").addComponent<LateOnly>();
    stepper("b");
    frame();
    frame();
    EXPECT_EQ(journal(),
              (Journal{"a.start", "n.start", "l.start", "b.start",  // frame 1
                       "a.fixed", "b.fixed", "a.update", "b.update", "a.late", "l.late", "b.late", "a.fixed",
                       "b.fixed", "a.update", "b.update", "a.late", "l.late", "b.late"}));
}

TEST_F(FramePhases, SwitchedOnDuringAPhaseJoinsItOnlyFurtherDownTheOrder) {
    auto& before = stepper("before");
    auto& a = stepper("a");
    auto& n = world.createObject("n").addComponent<StartsOnly>();
    n.setEnabled(false);
    auto& l = world.createObject("l").addComponent<LateOnly>();
    l.setEnabled(false);
    auto& after = stepper("after");
    frame();
    before.setEnabled(false);
    after.gameObject().setActive(false);
    journal().clear();
    // "before" comes on behind the fixed phase's walk, "n" and "after" ahead of it; "n" has not
    // started yet, and the first phase that meets it starts it.
    a.actIn = "fixed";
    a.act = [&] {
        before.setEnabled(true);
        n.setEnabled(true);
        after.gameObject().setActive(true);
    };
    frame();
    EXPECT_EQ(journal(), (Journal{"a.fixed", "n.start", "after.fixed", "before.update", "a.update",
                                  "after.update", "before.late", "a.late", "after.late"}));

    // Only a late update, switched on during the update phase: it starts there and takes its late
    // update in the same frame.
    journal().clear();
    a.actIn = "update";
    a.act = [&] { l.setEnabled(true); };
    frame();
    EXPECT_EQ(journal(),
              (Journal{"before.fixed", "a.fixed", "after.fixed", "before.update", "a.update", "l.start",
                       "after.update", "before.late", "a.late", "l.late", "after.late"}));
}

TEST_F(FramePhases, SwitchedOffOrRemovedDuringAPhaseIsNotVisitedAgain) {
    auto& a = stepper("a");
    auto& b = stepper("b");
    auto& c = stepper("c");
    auto& d = stepper("d");
    frame();
    journal().clear();
    a.actIn = "fixed";
    a.act = [&] {
        b.setEnabled(false);
        world.destroyImmediate(c.gameObject());
        d.gameObject().setActive(false);
        d.gameObject().setActive(true);  // off and on again before the walk reaches it
    };
    frame();
    EXPECT_EQ(journal(), (Journal{"a.fixed", "b.onDisable", "c.onDisable", "c.onDestroy", "d.onDisable",
                                  "d.fixed", "a.update", "d.update", "a.late", "d.late"}));

    // Removal at the frame's end: the rest of the frame still visits it.
    journal().clear();
    a.actIn = "update";
    a.act = [&] { world.destroy(d.gameObject()); };
    frame();
    frame();
    EXPECT_EQ(journal(), (Journal{"a.fixed", "d.fixed", "a.update", "d.update", "a.late", "d.late",
                                  "d.onDisable", "d.onDestroy", "a.fixed", "a.update", "a.late"}));
}

TEST_F(FramePhases, MadeDuringAPhaseWaitsForTheNextOne) {
    auto& a = stepper("a");
    frame();
    journal().clear();
    a.actIn = "fixed";
    a.act = [&] { stepper("b"); };
    frame();
    EXPECT_EQ(journal(), (Journal{"a.fixed", "b.start", "a.update", "b.update", "a.late", "b.late"}));
}
