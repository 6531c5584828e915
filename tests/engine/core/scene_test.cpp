// Scene files and templates: building, overrides, references, spawning, reloads and bad files.
#include <gtest/gtest.h>

#include <fstream>

#include "TestComponents.h"
#include "engine/core/World.h"

using namespace engine;
using coretest::journal;
using coretest::Recorder;
using coretest::Settings;

namespace {

class Scenes : public ::testing::Test {
protected:
    void SetUp() override {
        assets::setRoot(std::filesystem::path(TUMBRELIX_TEST_DATA) / "data");
        journal().clear();
    }
    World world;
};

bool near(Vec3 a, Vec3 b) { return glm::length(a - b) < 1e-4f; }

}  // namespace

TEST_F(Scenes, BuildsObjectsFieldsAndReferences) {
    world.loadScene("main");
    auto* canvas = world.findWithTag("ButtonCanvas");
    ASSERT_NE(canvas, nullptr);
    auto* s = canvas->getComponent<Settings>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->count, 3);
    EXPECT_FLOAT_EQ(s->speed, 2.5f);
    EXPECT_TRUE(s->flag);
    EXPECT_EQ(s->title, "Hello");
    EXPECT_TRUE(near(s->offset, {1, 2, 3}));
    EXPECT_NEAR(s->colour.g, 128.f / 255, 1e-6);
    EXPECT_EQ(s->mode, Settings::Mode::Hard);
    EXPECT_EQ(s->steps, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(s->target.get(), world.find("Canvas/Button"));
    ASSERT_TRUE(s->recorder);
    EXPECT_EQ(s->recorder->label, "button");
    EXPECT_EQ(s->spawn.name, "crate");
    s->onPress.invoke();
    EXPECT_EQ(s->recorder->hits, 4);
    EXPECT_TRUE(near(canvas->transform().position(), {1, 2, 3}));

    // The inactive child was built but not woken, and does not count under its tag.
    auto* hidden = &canvas->transform().find("Hidden")->gameObject();  // name lookups skip it
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->activeInHierarchy());
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "hidden.awake"), 0);
}

TEST_F(Scenes, NestedTemplatesWithOverrides) {
    world.loadScene("main");
    auto* tower = world.find("Tower2");
    ASSERT_NE(tower, nullptr);
    EXPECT_TRUE(near(tower->transform().position(), {10, 0, 0}));
    auto* s = tower->getComponent<Settings>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->count, 9);                                   // overridden field
    EXPECT_EQ(s->target.get(), world.find("Tower2/Top"));     // template-internal reference
    EXPECT_EQ(s->recorder->label, "crate");
    EXPECT_EQ(tower->getComponents<Settings>().size(), 1u);   // matched, not added twice
    EXPECT_EQ(world.find("Tower2/Top")->getComponent<Recorder>()->label, "top");
    EXPECT_NE(world.find("Tower2/Flag"), nullptr);            // appended child
    EXPECT_EQ(tower->children().size(), 3u);
    EXPECT_TRUE(near(world.find("Tower2/Top")->transform().position(), {10, 1.5f, 0}));
    EXPECT_EQ(world.countWithTag("Obstacles"), 2u);
}

TEST_F(Scenes, SpawnAtStoredOrGivenPose) {
    Template crate = assets::loadTemplate("crate");
    auto& a = world.instantiate(crate);
    EXPECT_TRUE(near(a.transform().position(), {0, 5, 0}));
    EXPECT_TRUE(near(a.transform().forward(), {-1, 0, 0}));
    auto& b = world.instantiate(crate, {3, 0, 0}, Quat(1, 0, 0, 0));
    EXPECT_TRUE(near(b.transform().position(), {3, 0, 0}));
    EXPECT_TRUE(near(b.transform().forward(), {0, 0, -1}));
    auto& parent = world.createObject("Parent");
    parent.transform().setPosition({0, 10, 0});
    auto& c = world.instantiate(crate, &parent);
    EXPECT_TRUE(near(c.transform().position(), {0, 15, 0}));
    EXPECT_EQ(world.countWithTag("Obstacles"), 3u);
    // Spawned objects wake at once and start with the next frame.
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "crate.awake"), 3);
    world.frame(0.02f);
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "crate.start"), 3);
}

TEST_F(Scenes, ReloadKeepsSurvivorsAndRaisesTheLoadedEvent) {
    world.loadScene("main");
    auto* keeper = world.find("Keeper");
    ASSERT_NE(keeper, nullptr);
    ObjectRef keeperRef(keeper);
    ObjectRef canvasRef(world.find("Canvas"));
    std::vector<std::string> loaded;
    world.addSceneLoadedListener([&](const std::string& n) { loaded.push_back(n); });
    journal().clear();
    world.reloadActiveScene();
    world.frame(0.02f);
    EXPECT_EQ(loaded, (std::vector<std::string>{"main"}));
    EXPECT_TRUE(keeperRef);
    EXPECT_FALSE(canvasRef);
    EXPECT_NE(world.find("Canvas"), nullptr);
    // The survivor and the new copy both exist; the old canvas was destroyed with its hooks.
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "button.onDestroy"), 1);
    int keepers = 0;
    for (auto* r : world.roots()) keepers += r->name() == "Keeper";
    EXPECT_EQ(keepers, 2);
}

struct BadFile {
    const char* label;
    const char* text;
    std::vector<std::string> mustSay;
};

class BadScenes : public Scenes, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadScenes, AreRejectedNamingFileObjectAndField) {
    const BadFile& bad = GetParam();
    auto file = std::filesystem::temp_directory_path() / (std::string("tumbrelix-bad-") + bad.label + ".json");
    std::ofstream(file) << bad.text;
    world.createObject("Untouched");
    try {
        world.loadScene(file.string());
        FAIL() << "loaded " << bad.label;
    } catch (const LoadError& e) {
        std::string msg = e.what();
        for (auto& s : bad.mustSay) EXPECT_NE(msg.find(s), std::string::npos) << msg << " lacks " << s;
    }
    // Nothing half-built stays behind.
    EXPECT_EQ(world.find("A"), nullptr);
    EXPECT_EQ(world.find("Inner"), nullptr);
    EXPECT_THROW(scene::validate(file), LoadError);
    std::filesystem::remove(file);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BadScenes,
    ::testing::Values(
        BadFile{"component", R"({"objects":[{"name":"A","children":[{"name":"Inner",
                 "components":[{"type":"Nope"}]}]}]})",
                {"tumbrelix-bad-component.json", "A/Inner", "'Nope'", "unknown component"}},
        BadFile{"field", R"({"objects":[{"name":"A","components":[{"type":"Settings","cout":1}]}]})",
                {"object 'A'", "component 'Settings'", "field 'cout'", "unknown field"}},
        BadFile{"objfield", R"({"objects":[{"name":"A","postion":[0,0,0]}]})", {"object 'A'", "field 'postion'"}},
        BadFile{"type", R"({"objects":[{"name":"A","components":[{"type":"Settings","count":"three"}]}]})",
                {"object 'A'", "field 'count'", "whole number"}},
        BadFile{"vector", R"({"objects":[{"name":"A","position":[0,1]}]})", {"field 'position'", "3 numbers"}},
        BadFile{"enum", R"({"objects":[{"name":"A","components":[{"type":"Settings","mode":"Medium"}]}]})",
                {"field 'mode'", "Easy, Hard"}},
        BadFile{"ref", R"({"objects":[{"name":"A","components":[{"type":"Settings",
                 "target":{"ref":"A/Missing"}}]}]})",
                {"object 'A'", "field 'target'", "dangling reference 'A/Missing'"}},
        BadFile{"reftype", R"({"objects":[{"name":"A","components":[{"type":"Settings",
                 "recorder":{"ref":"A"}}]}]})",
                {"field 'recorder'", "has no Recorder"}},
        BadFile{"template", R"({"objects":[{"name":"A","children":[{"template":"blocks/none"}]}]})",
                {"object 'A/blocks/none'", "field 'template'", "missing template 'blocks/none'"}},
        BadFile{"climb", R"({"objects":[{"template":"../scenes/main"}]})", {"not a valid template name"}},
        BadFile{"loop", R"({"objects":[{"template":"loop"}]})", {"contains itself"}},
        BadFile{"fieldtemplate", R"({"objects":[{"name":"A","components":[{"type":"Settings","spawn":"x"}]}]})",
                {"field 'spawn'", "missing template 'x'"}},
        BadFile{"event", R"({"objects":[{"name":"A","components":[{"type":"Settings",
                 "onPress":[{"target":{"ref":"A"},"method":"Fly"}]}]}]})",
                {"field 'onPress[0]'", "no method 'Fly'"}},
        BadFile{"json", "{\"objects\": [\n  {\"name\": \"A\",}\n]}", {"not valid JSON", "line 2"}},
        BadFile{"shape", R"({"things":[]})", {"{\"objects\""}}),
    [](const auto& info) { return std::string(info.param.label); });
