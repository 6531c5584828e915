// Scene files and templates: building, overrides, references, spawning, reloads and bad files.
#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>

#include "TestComponents.h"
#include "engine/core/World.h"

using namespace engine;
using coretest::journal;
using coretest::Recorder;
using coretest::Settings;

namespace {

// The asset root is a setting of the whole process, so it is set again before each test: the
// nesting test points it at a folder that it then deletes.
class Scenes : public ::testing::Test {
  protected:
    void SetUp() override {
        assets::setRoot(std::filesystem::path(TUMBRELIX_TEST_DATA) / "data");
        journal().clear();
    }
    World world;
};

// Files the tests write go in a folder of this process: other runs of the suite may share /tmp.
struct ScratchDir {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("tumbrelix-core-" + std::to_string(::getpid()));
    ScratchDir() { std::filesystem::create_directories(path); }
    ~ScratchDir() {
        // With an error code remove_all reports failure without throwing. An exception leaving a
        // destructor would end the process.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};
// The folder is made on first use and removed when the process exits. Tests share it, so each one
// needs file names of its own.
const std::filesystem::path& scratch() {
    static const ScratchDir dir;
    return dir.path;
}

// Rotations and scales leave small rounding errors, so poses are compared within 1e-4 and not for
// equality.
bool near(Vec3 a, Vec3 b) {
    return glm::length(a - b) < 1e-4f;
}

}  // namespace

TEST_F(Scenes, BuildsObjectsFieldsAndReferences) {
    world.loadScene("main");
    auto* canvas = world.findWithTag("ButtonCanvas");
    // A null pointer has to stop the test here, because the lines below read through it.
    ASSERT_NE(canvas, nullptr);
    auto* s = canvas->getComponent<Settings>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->count, 3);
    EXPECT_FLOAT_EQ(s->speed, 2.5f);
    EXPECT_TRUE(s->flag);
    EXPECT_EQ(s->title, "Hello");
    EXPECT_TRUE(near(s->offset, {1, 2, 3}));
    // A channel of 128 out of 255 is about 0.502. The comparison allows for float rounding.
    EXPECT_NEAR(s->colour.g, 128.f / 255, 1e-6);
    EXPECT_EQ(s->mode, Settings::Mode::Hard);
    EXPECT_EQ(s->steps, (std::vector<int>{1, 2, 3}));
    // The reference must lead to the very object in the world, not to one that merely looks like
    // it.
    EXPECT_EQ(s->target.get(), world.find("Canvas/Button"));
    ASSERT_TRUE(s->recorder);
    EXPECT_EQ(s->recorder->label, "button");
    EXPECT_EQ(s->spawn.name, "crate");
    // The event is checked by its effect: after the call the referenced recorder must stand at 4
    // hits.
    s->onPress.invoke();
    EXPECT_EQ(s->recorder->hits, 4);
    EXPECT_TRUE(near(canvas->transform().position(), {1, 2, 3}));

    // The inactive child was built but not woken, and does not count under its tag.
    auto* hidden = &canvas->transform().find("Hidden")->gameObject();  // name lookups skip it
    ASSERT_NE(hidden, nullptr);
    // The object is there but inactive, so its Recorder must not have run awake.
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
    EXPECT_EQ(s->count, 9);                                // overridden field
    // The reference must resolve inside this copy of the template, to the Top below Tower2.
    EXPECT_EQ(s->target.get(), world.find("Tower2/Top"));  // template-internal reference
    EXPECT_EQ(s->recorder->label, "crate");
    EXPECT_EQ(tower->getComponents<Settings>().size(), 1u);  // matched, not added twice
    EXPECT_EQ(world.find("Tower2/Top")->getComponent<Recorder>()->label, "top");
    EXPECT_NE(world.find("Tower2/Flag"), nullptr);  // appended child
    EXPECT_EQ(tower->children().size(), 3u);
    // Top follows the position given to its tower: it sits 1.5 above (10, 0, 0).
    EXPECT_TRUE(near(world.find("Tower2/Top")->transform().position(), {10, 1.5f, 0}));
    EXPECT_EQ(world.countWithTag("Obstacles"), 2u);
}

TEST_F(Scenes, ValuesAtTheEdgesOfTheirRangesLoad) {
    auto file = scratch() / "tumbrelix-edges.json";
    // The counts are the smallest and largest int, and -3.4e38 lies just inside the range of a
    // float, which ends near 3.4028e38. A whole number may be written as 100.0. B leaves picks
    // out, and its minimum size does not apply then.
    std::ofstream(file) << R"({"objects":[{"name":"A","components":[{"type":"Settings","count":-2147483648,
        "percent":100.0,"share":1,"picks":[1,2],"speed":-3.4e38}]},
        {"name":"B","components":[{"type":"Settings","count":2147483647,"percent":0,"share":0.25}]}]})";
    world.loadScene(file.string());
    auto* a = world.find("A")->getComponent<Settings>();
    auto* b = world.find("B")->getComponent<Settings>();
    // Written as a subtraction because 2147483648 does not fit an int, so the minus sign would be
    // applied to a wider type.
    EXPECT_EQ(a->count, -2147483647 - 1);
    EXPECT_EQ(b->count, 2147483647);
    EXPECT_EQ(a->percent, 100);
    EXPECT_EQ(b->percent, 0);
    EXPECT_FLOAT_EQ(a->share, 1.f);
    EXPECT_FLOAT_EQ(b->share, 0.25f);
    EXPECT_EQ(a->picks, (std::vector<int>{1, 2}));
    std::filesystem::remove(file);
}

TEST_F(Scenes, ABadTemplateSpawnedInPlayReportsAndBuildsNothing) {
    Template bad = assets::loadTemplate("bad/count");  // the file is JSON; its field is wrong
    // Counted before the attempt, so that a root left behind by the failed build would show.
    size_t before = world.roots().size();
    std::string error;
    EXPECT_EQ(scene::tryInstantiate(world, bad, nullptr, error), nullptr);
    EXPECT_NE(error.find("templates/bad/count.json: object 'BadCount': component 'Settings': field 'count'"),
              std::string::npos)
        << error;
    EXPECT_EQ(world.roots().size(), before);
    // Emptied so that the last check shows a successful build writes no error.
    error.clear();
    EXPECT_NE(scene::tryInstantiate(world, assets::loadTemplate("crate"), nullptr, error), nullptr);
    EXPECT_EQ(error, "");
}

// Nesting deep enough to overflow the stack when built by recursion, in a folder of its own.
TEST(Nesting, IsRefusedWithTheLimitInTheMessage) {
    auto root = scratch() / "nesting";
    // Starts from an empty folder even if an earlier round in this process stopped before its own
    // removal at the end.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "scenes");
    std::filesystem::create_directories(root / "templates");
    auto write = [&](const std::string& rel, const std::string& text) { std::ofstream(root / rel) << text; };
    auto nested = [](int n, const std::string& leaf = R"({"name":"Leaf"})") {
        std::string s;
        for (int i = 0; i < n; ++i) s += R"({"name":"N","children":[)";
        s += leaf;
        for (int i = 0; i < n; ++i) s += "]}";
        return s;
    };
    // Far past the limit of 256 within a single file, so it is refused with a line and column as
    // the file is read.
    write("templates/deep.json", nested(5000));
    // Each file nests a hundred objects, within the limit; together they go ten files down.
    for (int i = 0; i < 10; ++i)
        write("templates/chain" + std::to_string(i) + ".json",
              nested(100, R"({"template":"chain)" + std::to_string(i + 1) + R"("})"));
    // Ends the chain that chain9 points to. Ten files of a hundred objects make a thousand levels
    // in all, so the limit is met while building across files, and the message gives an object
    // path in place of a line and column.
    write("templates/chain10.json", R"({"name":"End"})");

    // The label serves as the scene's file name and as the trace shown on failure. Every text in
    // mustSay has to appear in the error.
    struct Case {
        const char* label;
        std::string scene;
        std::vector<std::string> mustSay;
    };
    const Case cases[] = {
        {"scene",
         R"({"objects":[)" + nested(5000) + "]}",
         {"scenes/scene.json", "line 1, column", "nested more than 256 deep"}},
        {"template",
         R"({"objects":[{"template":"deep"}]})",
         {"templates/deep.json", "line 1, column", "nested more than 256 deep"}},
        {"field",
         R"({"objects":[{"name":"A","components":[{"type":"Settings","spawn":"deep"}]}]})",
         {"field 'spawn'", "templates/deep.json", "nested more than 256 deep"}},
        {"chain",
         R"({"objects":[{"template":"chain0"}]})",
         {"templates/chain", "object 'N/N/.../N/", "objects nested more than 256 deep"}},
    };
    // From here on scene and template names resolve inside the scratch folder, so its files must
    // be written under scenes and templates.
    assets::setRoot(root);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        write(std::string("scenes/") + c.label + ".json", c.scene);
        // A new world for each case, so that the check for no roots tells about this load alone.
        World world;
        try {
            world.loadScene(c.label);
            // Reached only if the load did not throw. ADD_FAILURE records it and lets the other
            // cases run.
            ADD_FAILURE() << "loaded " << c.label;
        } catch (const LoadError& e) {
            std::string msg = e.what();
            for (auto& s : c.mustSay) EXPECT_NE(msg.find(s), std::string::npos) << msg << " lacks " << s;
        }
        EXPECT_TRUE(world.roots().empty());
    }
    // In play, the same template fails without taking the game down.
    World world;
    std::string error;
    // The file of chain0 is within the limit and loads by itself, so the failure comes from the
    // build. tryInstantiate hands it back as null and a message, where loadScene throws.
    EXPECT_EQ(scene::tryInstantiate(world, assets::loadTemplate("chain0"), nullptr, error), nullptr);
    EXPECT_NE(error.find("nested more than 256 deep"), std::string::npos) << error;
    std::filesystem::remove_all(root);
}

TEST_F(Scenes, SpawnAtStoredOrGivenPose) {
    Template crate = assets::loadTemplate("crate");
    // With no pose given, the one stored in the template is used: 5 up and facing -X.
    auto& a = world.instantiate(crate);
    EXPECT_TRUE(near(a.transform().position(), {0, 5, 0}));
    EXPECT_TRUE(near(a.transform().forward(), {-1, 0, 0}));
    // A given pose replaces the stored one, rotation included: the identity faces -Z.
    auto& b = world.instantiate(crate, {3, 0, 0}, Quat(1, 0, 0, 0));
    EXPECT_TRUE(near(b.transform().position(), {3, 0, 0}));
    EXPECT_TRUE(near(b.transform().forward(), {0, 0, -1}));
    auto& parent = world.createObject("Parent");
    parent.transform().setPosition({0, 10, 0});
    // Under a parent the stored position counts as local, so 10 + 5 puts the crate at 15.
    auto& c = world.instantiate(crate, &parent);
    EXPECT_TRUE(near(c.transform().position(), {0, 15, 0}));
    EXPECT_EQ(world.countWithTag("Obstacles"), 3u);
    // Spawned objects wake at once and start with the next frame.
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "crate.awake"), 3);
    // Start needs a frame, unlike awake, which was counted three times before it.
    world.frame(0.02f);
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "crate.start"), 3);
}

TEST_F(Scenes, ReloadKeepsSurvivorsAndRaisesTheLoadedEvent) {
    world.loadScene("main");
    auto* keeper = world.find("Keeper");
    ASSERT_NE(keeper, nullptr);
    // Handles, not pointers, carry the two objects across the reload: a pointer to the destroyed
    // canvas could not be asked whether it is still there.
    ObjectRef keeperRef(keeper);
    ObjectRef canvasRef(world.find("Canvas"));
    std::vector<std::string> loaded;
    // Added after the first load, so the single "main" expected below comes from the reload.
    world.addSceneLoadedListener([&](const std::string& n) { loaded.push_back(n); });
    // Drops the lines of the first load, so the count of onDestroy belongs to the reload alone.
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
    // The comparison adds 1 for each root of that name and 0 for the others.
    for (auto* r : world.roots()) keepers += r->name() == "Keeper";
    EXPECT_EQ(keepers, 2);
}

// The start-up reads the files on another thread and hands the trees in: the scene builds from the
// tree handed in once, later loads read the file again, and a template that did not read is left to
// its load, which reports it as ever.
TEST_F(Scenes, FilesReadAheadAreBuiltFromOnceAndBadOnesReportedByTheirLoad) {
    // Gives the parsed trees by template name, with files that could not be read left out. Nothing
    // is built from them yet.
    auto templates = assets::readTemplateFiles();
    EXPECT_TRUE(templates.count("crate"));
    EXPECT_TRUE(templates.count("bad/count"));  // valid JSON: what is wrong in it shows as it builds
    EXPECT_FALSE(templates.count("bad/huge"));  // not readable as a number: left out
    for (auto& [name, tree] : templates) assets::primeTemplate(name, tree);

    const auto file = assets::scenePath("main");
    // The tree handed in differs from the file on disk on purpose: finding "Primed" or the tagged
    // canvas tells which of the two a load was built from.
    assets::primeSceneFile(file,
                           std::make_shared<const Json>(Json::parse(R"({"objects":[{"name":"Primed"}]})")));
    world.loadScene("main");
    EXPECT_NE(world.find("Primed"), nullptr);
    EXPECT_EQ(world.findWithTag("ButtonCanvas"), nullptr);
    // The tree handed in was used up by the first load, so this one has to go back to the file.
    world.loadScene("main");
    EXPECT_EQ(world.find("Primed"), nullptr);
    EXPECT_NE(world.findWithTag("ButtonCanvas"), nullptr);

    // The first was handed in as a tree and fails as it is built. The second was left out, so its
    // load reads the file itself and fails there. Both errors have to name the object, the field
    // and the template's file.
    for (const char* name : {"bad/count", "bad/huge"}) {
        auto bad = scratch() / "tumbrelix-readahead.json";
        std::ofstream(bad) << R"({"objects":[{"name":"A","components":[{"type":"Settings","spawn":")" << name
                           << R"("}]}]})";
        try {
            world.loadScene(bad.string());
            ADD_FAILURE() << "loaded " << name;
        } catch (const LoadError& e) {
            const std::string msg = e.what();
            for (const std::string& s : std::vector<std::string>{"object 'A'", "field 'spawn'",
                                                                 std::string("templates/") + name + ".json"})
                EXPECT_NE(msg.find(s), std::string::npos) << msg << " lacks " << s;
        }
    }
    // The cache outlives this test's world, so the trees handed in above are dropped before other
    // tests load templates.
    assets::clearCache();
}

struct BadFile {
    // Becomes part of the file name and of the test's name, so each has to be unique and made of
    // letters and digits.
    const char* label;
    std::string text;
    std::vector<std::string> mustSay;
};

// Takes its set-up from Scenes, so the cases can name templates from the test data, such as "loop"
// and "bad/count".
class BadScenes : public Scenes, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadScenes, AreRejectedNamingFileObjectAndField) {
    const BadFile& bad = GetParam();
    // With the label in its name, the file can be recognised in the message, as the first case
    // demands.
    auto file = scratch() / (std::string("tumbrelix-bad-") + bad.label + ".json");
    std::ofstream(file) << bad.text;
    world.createObject("Untouched");
    try {
        world.loadScene(file.string());
        // Ends the test at once. Only a LoadError is caught below, so an exception of another type
        // fails the test as well.
        FAIL() << "loaded " << bad.label;
    } catch (const LoadError& e) {
        std::string msg = e.what();
        for (auto& s : bad.mustSay) EXPECT_NE(msg.find(s), std::string::npos) << msg << " lacks " << s;
    }
    // Nothing half-built stays behind.
    EXPECT_EQ(world.find("A"), nullptr);
    // In the first case Inner is the child that holds the bad component. It must be gone along
    // with its parent.
    EXPECT_EQ(world.find("Inner"), nullptr);
    // The check that needs no world must refuse the same file, so the file is removed only after
    // it.
    EXPECT_THROW(scene::validate(file), LoadError);
    std::filesystem::remove(file);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BadScenes,
    ::testing::Values(
        BadFile{"component",
                R"({"objects":[{"name":"A","children":[{"name":"Inner",
                 "components":[{"type":"Nope"}]}]}]})",
                {"tumbrelix-bad-component.json", "A/Inner", "'Nope'", "unknown component"}},
        BadFile{"field",
                R"({"objects":[{"name":"A","components":[{"type":"Settings","cout":1}]}]})",
                {"object 'A'", "component 'Settings'", "field 'cout'", "unknown field"}},
        BadFile{
            "objfield", R"({"objects":[{"name":"A","postion":[0,0,0]}]})", {"object 'A'", "field 'postion'"}},
        BadFile{"type",
                R"({"objects":[{"name":"A","components":[{"type":"Settings","count":"three"}]}]})",
                {"object 'A'", "field 'count'", "whole number"}},
        BadFile{
            "vector", R"({"objects":[{"name":"A","position":[0,1]}]})", {"field 'position'", "3 numbers"}},
        BadFile{"enum",
                R"({"objects":[{"name":"A","components":[{"type":"Settings","mode":"Medium"}]}]})",
                {"field 'mode'", "Easy, Hard"}},
        BadFile{"ref",
                R"({"objects":[{"name":"A","components":[{"type":"Settings",
                 "target":{"ref":"A/Missing"}}]}]})",
                {"object 'A'", "field 'target'", "dangling reference 'A/Missing'"}},
        BadFile{"reftype",
                R"({"objects":[{"name":"A","components":[{"type":"Settings",
                 "recorder":{"ref":"A"}}]}]})",
                {"field 'recorder'", "has no Recorder"}},
        BadFile{"template",
                R"({"objects":[{"name":"A","children":[{"template":"blocks/none"}]}]})",
                {"object 'A/blocks/none'", "field 'template'", "missing template 'blocks/none'"}},
        BadFile{"climb", R"({"objects":[{"template":"../scenes/main"}]})", {"not a valid template name"}},
        BadFile{"loop", R"({"objects":[{"template":"loop"}]})", {"contains itself"}},
        BadFile{"fieldtemplate",
                R"({"objects":[{"name":"A","components":[{"type":"Settings","spawn":"x"}]}]})",
                {"field 'spawn'", "missing template 'x'"}},
        BadFile{"event",
                R"({"objects":[{"name":"A","components":[{"type":"Settings",
                 "onPress":[{"target":{"ref":"A"},"method":"Fly"}]}]}]})",
                {"field 'onPress[0]'", "no method 'Fly'"}},
        BadFile{"json", "{\"objects\": [\n  {\"name\": \"A\",}\n]}", {"not valid JSON", "line 2"}},
        // Numbers: out of range for the type or for the field, never wrapped or cut.
        BadFile{"huge",
                "{\"objects\": [\n  {\"name\": \"A\", \"position\": [0, 1e400, 0]}]}",
                {"tumbrelix-bad-huge.json", "line 2, column 33", "field 'objects[0].position[1]'",
                 "1e400 is out of range"}},
        BadFile{"wraps",
                R"({"objects":[{"name":"A","components":[{"type":"Settings","count":1000000000000}]}]})",
                {"field 'count'", "a whole number from -2147483648 to 2147483647, found 1000000000000"}},
        BadFile{"fraction",
                R"({"objects":[{"name":"A","components":[{"type":"Settings","count":2.5}]}]})",
                {"field 'count'", "whole number", "found 2.5"}},
        BadFile{"floathuge",
                R"({"objects":[{"name":"A","components":[{"type":"Settings","speed":1e39}]}]})",
                {"field 'speed'", "no larger than", "found 1e+39"}},
        BadFile{"range",
                R"({"objects":[{"name":"A","components":[{"type":"Settings","percent":101}]}]})",
                {"object 'A'", "field 'percent'", "expected a whole number from 0 to 100, found 101"}},
        BadFile{"rangetype",
                R"({"objects":[{"name":"A","components":[{"type":"Settings","percent":"five"}]}]})",
                {"field 'percent'", "expected a whole number from 0 to 100, found \"five\""}},
        BadFile{"rangefraction",
                R"({"objects":[{"name":"A","components":[{"type":"Settings","percent":2.5}]}]})",
                {"field 'percent'", "from 0 to 100, found 2.5"}},
        BadFile{"realrange",
                R"({"objects":[{"name":"A","components":[{"type":"Settings","share":-0.5}]}]})",
                {"field 'share'", "expected a number from 0 to 1, found -0.5"}},
        BadFile{"minsize",
                R"({"objects":[{"name":"A","components":[{"type":"Settings","picks":[1]}]}]})",
                {"field 'picks'", "expected at least 2 picks, found 1"}},
        // A template named by a field is built aside as the file loads.
        BadFile{"fieldtemplatetype",
                R"({"objects":[{"name":"A","components":[{"type":"Settings","spawn":"bad/count"}]}]})",
                {"object 'A'", "field 'spawn'", "bad template 'bad/count'", "templates/bad/count.json",
                 "object 'BadCount'", "field 'count'", "found \"five\""}},
        BadFile{"fieldtemplateloop",
                R"({"objects":[{"name":"A","components":[{"type":"Settings","spawn":"loop"}]}]})",
                {"field 'spawn'", "bad template 'loop'", "contains itself"}},
        BadFile{"fieldtemplatejson",
                R"({"objects":[{"name":"A","components":[{"type":"Settings","spawn":"bad/huge"}]}]})",
                {"field 'spawn'", "templates/bad/huge.json", "line 2", "field 'components[0].count'",
                 "1e400 is out of range"}},
        BadFile{"shape", R"({"things":[]})", {"{\"objects\""}}),
    [](const auto& info) { return std::string(info.param.label); });
