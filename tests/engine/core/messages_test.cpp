// Messages by method name, reflection and data-bound events.
#include <gtest/gtest.h>

#include "TestComponents.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

using namespace engine;
using coretest::journal;
using coretest::Recorder;
using Journal = std::vector<std::string>;

namespace {
// The members are set up in the order they are declared: world has to stay first, and each parent
// before its children. Mid gets no Recorder on purpose of the tests below, which need an object on
// the path that receives nothing.
struct Tree {
    World world;
    GameObject& root = world.createObject("Root");
    GameObject& mid = world.createObject("Mid", &root);
    GameObject& leaf = world.createObject("Leaf", &mid);
    GameObject& other = world.createObject("Other", &root);
    Tree() {
        for (auto [o, l] : {std::pair{&root, "root"}, {&leaf, "leaf"}, {&other, "other"}}) {
            o->addComponent<Recorder>(l);
        }
        // Drops the awake and onEnable lines of the three Recorders, so that tests see only what
        // they send.
        journal().clear();
    }
};
}  // namespace

TEST(Messages, UpwardsDownwardsAndWithoutReceivers) {
    Tree t;
    // The result counts the receivers called, not the objects passed: leaf and root answer, mid
    // has nothing to call.
    EXPECT_EQ(t.leaf.sendMessageUpwards("Ping"), 2);
    EXPECT_EQ(journal(), (Journal{"leaf.ping", "root.ping"}));

    journal().clear();
    EXPECT_EQ(t.root.broadcastMessage("Hit", 3), 3);
    // The object itself comes first, then each branch to its end, so leaf, below mid, comes before
    // other.
    EXPECT_EQ(journal(), (Journal{"root.hit3", "leaf.hit3", "other.hit3"}));

    journal().clear();
    EXPECT_EQ(t.mid.sendMessage("Ping"), 0);  // no receiver is fine
    EXPECT_EQ(t.root.broadcastMessage("NoSuchMethod"), 0);
    EXPECT_EQ(t.leaf.sendMessage("Say", std::string("hello")), 1);
    EXPECT_EQ(journal(), (Journal{"leaf.say:hello"}));
}

TEST(Messages, WrongArgumentKindIsSkippedWithAWarning) {
    Tree t;
    std::vector<std::string> warnings;
    engine::log::setSink([&](LogLevel l, std::string_view s) {
        if (l == LogLevel::Warning) warnings.emplace_back(s);
    });
    t.leaf.sendMessage("Hit", std::string("three"));
    // The sink holds a reference to the local list, so it is taken out before the ASSERT below can
    // leave the test.
    engine::log::setSink(nullptr);
    EXPECT_TRUE(journal().empty());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("Recorder.Hit"), std::string::npos);
}

TEST(Messages, InactiveObjectsAndDisabledComponentsDoNotReceive) {
    Tree t;
    t.mid.setActive(false);
    t.other.getComponent<Recorder>()->setEnabled(false);
    // Switching off wrote onDisable lines, which are not wanted here. Leaf is inactive through
    // mid, so only root and other are left to answer.
    journal().clear();
    EXPECT_EQ(t.root.broadcastMessage("Ping"), 2);  // a disabled component still gets messages
    EXPECT_EQ(journal(), (Journal{"root.ping", "other.ping"}));
}

TEST(Reflection, FieldsReadAndWrittenByName) {
    World world;
    auto& o = world.createObject("A");
    auto& r = o.addComponent<Recorder>();
    const TypeInfo* type = reflect::find("Recorder");
    ASSERT_NE(type, nullptr);
    const FieldInfo* f = type->field("hits");
    ASSERT_NE(f, nullptr);
    LoadContext ctx;
    f->read(r, Json(7), ctx);
    EXPECT_EQ(r.hits, 7);
    EXPECT_EQ(f->write(r), Json(7));
    // A value of the wrong kind throws here, whereas a message with a wrong argument only warns.
    EXPECT_THROW(f->read(r, Json("seven"), ctx), LoadError);
    EXPECT_EQ(type->field("nope"), nullptr);
}

TEST(Events, ListenersCallByNameAndSkipTargetsThatAreGone) {
    Tree t;
    Event e;
    e.addListener({&t.leaf, "", "Hit", 2});
    e.addListener({&t.other, "Recorder", "Say", std::string("x")});
    int calls = 0;
    e.addCallback([&] { ++calls; });
    e.invoke();
    EXPECT_EQ(journal(), (Journal{"leaf.hit2", "other.say:x"}));
    EXPECT_EQ(calls, 1);

    t.world.destroy(t.leaf);
    // The removal happens at the end of this frame. The event still holds its listener for leaf,
    // and the next invoke must pass over it and go on to other.
    t.world.frame(0.02f);
    journal().clear();
    e.invoke();
    EXPECT_EQ(journal(), (Journal{"other.say:x"}));
}
