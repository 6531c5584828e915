// The runner's options and the automation console.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <unistd.h>

#include "engine/app/App.h"
#include "engine/app/Console.h"
#include "engine/app/StartWork.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/PngFile.h"
#include "engine/render/Texture.h"
#include "engine/storage/Stores.h"

using namespace engine;

namespace {

// Gives scripts something to act on and read back: the click command reaches click() through the
// described method "Click", and dump reads the two fields by the names given below.
class Clicky : public Component {
    TUMBRELIX_COMPONENT(Clicky)
  public:
    int clicks = 0;
    std::string title;
    void click() { ++clicks; }
};
TUMBRELIX_DESCRIBE(Clicky) {
    t.field("clicks", &Clicky::clicks);
    t.field("title", &Clicky::title);
    t.method("Click", &Clicky::click);
}

// Notes the frames in which the pointer went down and up.
class PointerWatcher : public Component {
    TUMBRELIX_COMPONENT(PointerWatcher)
  public:
    // Frame numbers rather than plain counts, so a test can check both how often the pointer
    // changed and how many frames lie between press and release.
    std::vector<long> downs, ups;
    Vec2 at{0.f};
    void update() override {
        auto& in = input::current();
        if (in.pointerDown()) {
            downs.push_back(long(world().time().frameCount));
            // Taken on a press only, so it keeps the place of the last press after the pointer is
            // released.
            at = in.pointerPosition();
        }
        if (in.pointerUp()) ups.push_back(long(world().time().frameCount));
    }
};
TUMBRELIX_DESCRIBE(PointerWatcher) {}

// The test scenes name these types, so they are registered before any test runs.
[[maybe_unused]] const bool g_registered = (Clicky::staticType(), PointerWatcher::staticType(), true);

// A module's console setup, as a module's registerModule() adds it: a command that prints back.
[[maybe_unused]] const bool g_echo =
    (app::Console::addSetup("echo",
                            [](app::Console& console, app::App&) {
                                // The command keeps a reference to the console it is added to, so
                                // it must not be run after that console is gone.
                                console.addCommand("echo", [&console](auto& args, std::string& error) {
                                    // A command refuses by filling error and returning false; the
                                    // script then stops at that line.
                                    if (args.size() != 1) {
                                        error = "usage: echo TEXT";
                                        return false;
                                    }
                                    console.print(args.at(0));
                                    return true;
                                });
                            },
                            {{"echo TEXT", "print TEXT back,\nas it was given"}}),
     true);

// Starts a headless app on the "console" scene for each test, with an empty data directory and a
// fixed seed. Tests drive it through script() and read what the console printed from out, one
// entry for each print.
class Runner : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test's name is part of the path, so two tests of this program do not share stores.
        dir = std::filesystem::temp_directory_path() /
              ("tumbrelix-app-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run may have left, since stored values from it would change
        // what the tests read.
        std::filesystem::remove_all(dir);
        assets::setRoot(std::filesystem::path(TUMBRELIX_TEST_DATA) / "data");
        app::Options o;
        o.headless = true;
        o.dataDir = dir;
        o.seed = 7;
        app = std::make_unique<app::App>(o);
        // A fatal failure here makes GoogleTest skip the test body, but TearDown still runs.
        ASSERT_EQ(app->start("console"), 0);
        app->console().setOutput([this](const std::string& s) { out.push_back(s); });
        // As the program's main gives it: locate sees the scene through the main camera.
        app->console().setProjector(render::Camera::worldToScreenPointOnMain);
    }
    void TearDown() override {
        // The app goes first: its output callback writes to out, which is declared later and so
        // would be destroyed before it, and its data directory is removed next.
        app.reset();
        std::filesystem::remove_all(dir);
    }
    // Gives the console's result: 0 when every line ran, 2 when one was refused. The name given
    // here opens the error messages, followed by the line number, as in "test.script:2:".
    int script(const std::string& text) {
        std::istringstream in(text);
        return app->console().run(in, "test.script");
    }
    std::filesystem::path dir;
    std::unique_ptr<app::App> app;
    std::vector<std::string> out;
};

}  // namespace

TEST(Options, ParseTheEngineOptionsAndTheGameOnes) {
    // An option with an empty argument name, such as autoplay, is a plain switch and takes no
    // value. The last member of runs asks for a whole number, which the bad cases below rely on.
    std::vector<app::ExtraOption> extras{
        {"bench", "NAME", "benchmark"}, {"autoplay", "", "bot"}, {"runs", "N", "runs", true}};
    const char* argv[] = {"tumbrelix", "--headless", "--fps",      "30",       "--frames",
                          "12",        "--seed",     "9",          "--window", "800x600",
                          "--bench",   "tower",      "--autoplay", "--script", "-"};
    app::Options o;
    // An empty string means success; otherwise the result is the message to show.
    ASSERT_EQ(app::parseOptions(int(std::size(argv)), argv, extras, o), "");
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.fps, 30);
    EXPECT_EQ(o.frames, 12);
    EXPECT_EQ(*o.seed, 9u);
    EXPECT_EQ(o.width, 800);
    EXPECT_EQ(o.height, 600);
    EXPECT_EQ(o.get("bench"), "tower");
    EXPECT_TRUE(o.has("autoplay"));
    EXPECT_EQ(o.script, "-");
    EXPECT_NE(app::usage(extras).find("--autoplay"), std::string::npos);

    struct Bad {
        std::vector<const char*> args;
        const char* says;
    };
    // Covers values out of range, text where a number belongs, an option that ends the line
    // without its value, and an unknown name. Each case parses into fresh Options, so nothing
    // carries over from the one before.
    for (const Bad& b :
         {Bad{{"--fps", "0"}, "--fps"}, Bad{{"--frames", "-3"}, "--frames"},
          Bad{{"--window", "big"}, "--window"}, Bad{{"--seed"}, "--seed"},
          Bad{{"--bench"}, "--bench needs NAME"}, Bad{{"--fly"}, "unknown option '--fly'"},
          Bad{{"--runs", "abc"}, "--runs needs a whole number"}, Bad{{"--runs", "0"}, "not '0'"}}) {
        // parseOptions takes main's arguments as they come, so the program name has to stand
        // first.
        std::vector<const char*> av{"tumbrelix"};
        av.insert(av.end(), b.args.begin(), b.args.end());
        app::Options bad;
        std::string err = app::parseOptions(int(av.size()), av.data(), extras, bad);
        EXPECT_NE(err.find(b.says), std::string::npos) << err;
    }
}

TEST(Options, AModuleOptionIsParsedAndListedWithItsRange) {
    // Module options are kept outside any Options object: parseOptions and usage find this one
    // although they are given no extras.
    app::addModuleOption({"tilt", "DEG", "tilt the world", true, 90, "", -90});
    app::addModuleOption({"tilt", "DEG", "tilt the world either way", true, 90, "", -90});  // replaces
    // A value may begin with a dash: "-30" is read as the number for --tilt and not as another
    // option.
    const char* good[] = {"tumbrelix", "--tilt", "-30"};
    app::Options o;
    ASSERT_EQ(app::parseOptions(3, good, {}, o), "");
    EXPECT_EQ(o.getLong("tilt", 0), -30);
    // One below the lower limit of -90; the message has to give both limits and the refused text.
    const char* bad[] = {"tumbrelix", "--tilt", "-91"};
    app::Options b;
    EXPECT_NE(app::parseOptions(3, bad, {}, b).find("from -90 to 90, not '-91'"), std::string::npos);
    std::string u = app::usage({});
    EXPECT_NE(u.find("--tilt DEG"), std::string::npos) << u;
    // The newline matters: the second help text also begins with "tilt the world", so only the
    // first text, ending there, would match.
    EXPECT_EQ(u.find("tilt the world\n"), std::string::npos) << u;
}

// Nothing here adds the command: the setup registered before main reached the console that the
// fixture's app made.
TEST_F(Runner, AModuleSetupGivesEveryConsoleItsCommands) {
    ASSERT_EQ(script("echo hello\n"), 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], "hello");
}

TEST_F(Runner, DumpReadsFieldsTagsActivityAndStores) {
    // These are written straight to the stores and the script sets others, so the dump and prefs
    // below must show both.
    storage::stores().plain().setInt("TimesLaunched", 3);
    storage::stores().secure().setInt("LevelSet", 4);
    storage::stores().secure().setBool("FirstTimeBonus", false);
    ASSERT_EQ(
        script("set secure:IAPBomb 3\nset secure:Rated true\nset pref:Launches 2\n"
               "frames 2\n"
               "click Panel/Button\n"
               "dump Panel:Clicky.title Button:Clicky.clicks tag:Views active:Closed pref:TimesLaunched "
               "secure:LevelSet secure:FirstTimeBonus secure:Missing\n"
               "dump Panel:Clicky\n"
               "prefs\n"),
        0);
    // Only the two dumps and prefs print, a line each; set, frames and click are silent.
    ASSERT_EQ(out.size(), 3u);
    auto first = nlohmann::json::parse(out[0]);
    EXPECT_EQ(first["Panel:Clicky.title"], "Main");
    // The click went to Button alone: its own counter is 1, while Panel's Clicky, dumped below,
    // still has 0.
    EXPECT_EQ(first["Button:Clicky.clicks"], 1);
    EXPECT_EQ(first["tag:Views"], 1);
    EXPECT_EQ(first["active:Closed"], false);
    EXPECT_EQ(first["pref:TimesLaunched"], 3);
    EXPECT_EQ(first["secure:LevelSet"], 4);
    EXPECT_EQ(first["secure:FirstTimeBonus"], false);
    // A key that is not stored reads as null and does not stop the script, unlike a missing
    // component or field.
    EXPECT_TRUE(first["secure:Missing"].is_null());
    EXPECT_EQ(nlohmann::json::parse(out[1])["Panel:Clicky"]["clicks"], 0);
    auto prefs = nlohmann::json::parse(out[2]);
    EXPECT_EQ(prefs["plain"]["TimesLaunched"], 3);
    EXPECT_EQ(prefs["secure"]["LevelSet"], 4);
    // set works out the type from the text: 3 comes back as a number and true as a boolean.
    EXPECT_EQ(prefs["secure"]["IAPBomb"], 3);
    EXPECT_EQ(prefs["secure"]["Rated"], true);
    EXPECT_EQ(prefs["plain"]["Launches"], 2);
}

TEST_F(Runner, TapIsSeenAsOnePressAndOneRelease) {
    ASSERT_EQ(script("frames 3\ntap 100 200\nframes 2\n"), 0);
    // The watcher belongs to the app's world, so this pointer is good only while the fixture's app
    // lives.
    auto* w = app->world().find("Watcher")->getComponent<PointerWatcher>();
    ASSERT_EQ(w->downs.size(), 1u);
    ASSERT_EQ(w->ups.size(), 1u);
    // The release must come in the very next frame, or a tap would be seen as a hold.
    EXPECT_EQ(w->ups[0], w->downs[0] + 1);
    EXPECT_EQ(w->at, Vec2(100, 200));
    // The tap itself takes two frames, one for the press and one for the release: 3 + 2 + 2 = 7.
    EXPECT_EQ(app->framesRun(), 7);
}

TEST_F(Runner, LocatePrintsThePixelATapTakesAndPosTheWorldPosition) {
    // The camera looks down -Z with a 60 degree view on the 540 x 960 headless screen.
    ASSERT_EQ(script("locate Ahead\nlocate Stack/Top\ndump pos:Stack/Top pos:Closed\n"), 0);
    ASSERT_EQ(out.size(), 3u);
    auto ahead = nlohmann::json::parse(out[0])["locate:Ahead"];
    // Straight ahead lands in the middle of the screen: 540 / 2 = 270 and 960 / 2 = 480.
    EXPECT_NEAR(ahead[0].get<float>(), 270.f, 0.01f);
    EXPECT_NEAR(ahead[1].get<float>(), 480.f, 0.01f);
    // Half of the 60 degree view. At depth 10 the view reaches 10 * 0.5774 = 5.774 up and down,
    // and 5.774 * 540 / 960 = 3.248 to either side.
    const float t = std::tan(glm::radians(30.f));
    auto top = nlohmann::json::parse(out[1])["locate:Stack/Top"];
    // Top is 1 to the right, so 1 / 3.248 = 0.308 of the half width, which gives (0.308 * 0.5 +
    // 0.5) * 540, about 353.14.
    EXPECT_NEAR(top[0].get<float>(), (1.f / (10.f * t * 540.f / 960.f) * 0.5f + 0.5f) * 540.f, 0.01f);
    // Likewise 2 / 5.774 = 0.346 gives about 646.28. A point above the centre has the larger y, so
    // pixels count upwards from the bottom edge.
    EXPECT_NEAR(top[1].get<float>(), (2.f / (10.f * t) * 0.5f + 0.5f) * 960.f, 0.01f);
    auto pos = nlohmann::json::parse(out[2]);
    EXPECT_EQ(pos["pos:Stack/Top"], nlohmann::json({1.0, 2.0, -10.0}));
    EXPECT_EQ(pos["pos:Closed"], nlohmann::json({0.0, 0.0, 0.0}));  // inactive objects too

    // What locate prints is what tap takes.
    std::ostringstream line;
    // A stream writes a float with six significant digits, here "353.138" and "646.277", which is
    // why the comparison below allows a thousandth of a pixel.
    line << "tap " << top[0].get<float>() << " " << top[1].get<float>() << "\n";
    ASSERT_EQ(script(line.str()), 0);
    auto* w = app->world().find("Watcher")->getComponent<PointerWatcher>();
    EXPECT_NEAR(w->at.x, top[0].get<float>(), 1e-3f);
    EXPECT_NEAR(w->at.y, top[1].get<float>(), 1e-3f);
}

TEST_F(Runner, WaitRunsFramesForItsSeconds) {
    // Half a second is 30 frames, so each frame here is a sixtieth. The comment, the blank line
    // and the wait of 0 must add no frame.
    ASSERT_EQ(script("wait 0.5\n# a comment\n\nwait 0\n"), 0);
    EXPECT_EQ(app->framesRun(), 30);
    EXPECT_NEAR(app->world().time().time, 0.5, 1e-4);
}

// A line of a megabyte is refused without being echoed back whole.
TEST_F(Runner, AHugeBadLineIsCutInTheMessage) {
    std::vector<std::string> errors;
    // The sink is shared by the whole program and refers to the local vector, so it has to be
    // taken off before this function returns.
    engine::log::setSink([&](LogLevel l, std::string_view s) {
        if (l == LogLevel::Error) errors.emplace_back(s);
    });
    // Checked with EXPECT, not ASSERT: an early return here would leave the sink pointing at a
    // vector that is gone.
    EXPECT_EQ(script("dump " + std::string(1 << 20, 'x') + "\n"), 2);
    engine::log::setSink(nullptr);
    ASSERT_EQ(errors.size(), 1u);
    // The line has 1,048,576 x's, so a message under 600 bytes can hold only a piece of it; "bytes
    // in all" shows that the full length is told instead.
    EXPECT_LT(errors[0].size(), 600u);
    EXPECT_NE(errors[0].find("bytes in all"), std::string::npos) << errors[0];
}

// All cases run on the same app, one after another, so a refused line must leave the console fit
// to run the next script. Each has to log exactly one error and return 2.
TEST_F(Runner, BadLinesStopTheScriptNamingTheLine) {
    struct Case {
        const char* text;
        const char* says;
    };
    // The first case shows that lines count from 1 and that a good line before the bad one does
    // not shift the number. "nan" and "inf" can be read as floating-point numbers, so they need
    // refusing by value. The last case wants the escape character spelled out in the message, not
    // sent raw to a terminal.
    for (const Case& c : {Case{"frames 1\nfly away\n", "test.script:2: unknown command 'fly'"},
                          Case{"wait soon\n", "test.script:1: wait needs a number"},
                          Case{"frames\n", "usage: frames N"},
                          Case{"tap 10\n", "usage: tap X Y"},
                          Case{"tap 5000 10\n", "outside the screen"},
                          Case{"click Nobody\n", "no object named 'Nobody'"},
                          Case{"click Closed\n", "has no button"},
                          Case{"dump Panel:Clicky.nope\n", "no field 'nope'"},
                          Case{"dump Panel:Missing\n", "has no component Missing"},
                          Case{"dump nonsense\n", "is not Object:Component"},
                          Case{"dump \"Panel\n", "quote is not closed"},
                          Case{"screenshot a.png\n", "headless run has no window"},
                          Case{"set secure:Level x\n", "set needs pref:KEY or secure:KEY"},
                          Case{"locate\n", "usage: locate OBJECT"},
                          Case{"locate Nobody\n", "no object named 'Nobody'"},
                          Case{"locate Behind\n", "'Behind' is behind the camera"},
                          Case{"dump pos:Nobody\n", "no object named 'Nobody'"},
                          Case{"wait nan\n", "wait needs a number of seconds from 0 to 86400, not 'nan'"},
                          Case{"wait inf\n", "not 'inf'"},
                          Case{"tap nan 5\n", "tap needs two pixel coordinates"},
                          Case{"quit now\n", "usage: quit"},
                          Case{"\x1b[2J\n", "unknown command '\\x1b[2J'"}}) {
        std::vector<std::string> errors;
        engine::log::setSink([&](LogLevel l, std::string_view s) {
            if (l == LogLevel::Error) errors.emplace_back(s);
        });
        EXPECT_EQ(script(c.text), 2) << c.text;
        engine::log::setSink(nullptr);
        ASSERT_EQ(errors.size(), 1u) << c.text;
        EXPECT_NE(errors[0].find(c.says), std::string::npos) << errors[0];
    }
}

TEST_F(Runner, EveryCommandTheHelpListsIsOneTheConsoleRuns) {
    // With too many arguments every command refuses, but none as unknown: the help and the
    // commands are one table.
    const auto help = app::Console::help();
    // Without this an empty help list would let the loop below pass with nothing checked.
    ASSERT_GT(help.size(), 10u);
    for (const auto& line : help) {
        // For a usage without arguments, such as "quit", find gives npos and substr takes the
        // whole text.
        const std::string word = line.usage.substr(0, line.usage.find(' '));
        std::string error;
        EXPECT_FALSE(app->console().execute(word + " x x x x x x", error)) << word;
        EXPECT_EQ(error.find("unknown command"), std::string::npos) << word << ": " << error;
    }
    // A module's lines come after the console's own, laid out as the README shows them.
    EXPECT_EQ(help.front().usage, "wait SECONDS");
    // The expected text also fixes the columns: the second line of echo's help starts under the
    // first, not at the margin.
    EXPECT_NE(app::Console::helpText().find("    quit                end the run\n"
                                            "    echo TEXT           print TEXT back,\n"
                                            "                        as it was given\n"),
              std::string::npos)
        << app::Console::helpText();
}

// The stores and the files are opened and read beside the window, or by the loader in a headless
// run: either way a bad scene file is reported once, by its load, naming the file, the place and
// the field, and a damaged store is set aside and the game goes on on defaults.
TEST(StartWork, ABadFileOrADamagedStoreIsReportedAsByTheLoaderAheadOrNot) {
    // The process id keeps test programs running at the same time out of each other's files.
    const auto dir =
        std::filesystem::temp_directory_path() / ("tumbrelix-app-ahead-" + std::to_string(::getpid()));
    assets::setRoot(std::filesystem::path(TUMBRELIX_TEST_DATA) / "data");
    struct Case {
        const char* text;
        std::vector<std::string> mustSay;
    };
    const Case cases[] = {
        {"{\"objects\": [\n  {\"name\": \"A\",}\n]}", {"bad.json", "not valid JSON", "line 2"}},
        {R"({"objects":[{"name":"A","postion":[0,0,0]}]})", {"bad.json", "object 'A'", "field 'postion'"}},
        {R"({"objects":[{"name":"A","children":[{"template":"none/such"}]}]})",
         {"bad.json", "object 'A/none/such'", "field 'template'", "missing template 'none/such'"}},
    };
    // The same expectations hold for both values of the last StartWork argument, so the two ways
    // of starting cannot drift apart in what they report.
    for (bool beside : {true, false}) {
        for (const Case& c : cases) {
            // Emptied for every case, or a store set aside by the case before would satisfy the
            // check for this one.
            std::filesystem::remove_all(dir);
            std::filesystem::create_directories(dir);
            // 4096 bytes of 'x' are no database, so opening the store has to fail and fall back.
            std::ofstream(dir / "prefs.db") << std::string(4096, 'x');
            const auto file = dir / "bad.json";
            std::ofstream(file) << c.text;
            std::vector<std::string> errors;
            engine::log::setSink([&](LogLevel l, std::string_view s) {
                if (l == LogLevel::Error) errors.emplace_back(s);
            });
            app::StartWork work(dir, false, file, beside);
            app::StartWork::Done done = work.take();
            engine::log::setSink(nullptr);
            // The scene's fault must not be logged at this stage; it is kept for loadScene below.
            // front() is evaluated only when the check fails, and then the vector has an entry.
            EXPECT_TRUE(errors.empty()) << errors.front();
            ASSERT_NE(done.stores, nullptr);
            // The default comes back because nothing could be read, and the write after it shows
            // that the replacement store really works.
            EXPECT_EQ(done.stores->plain().getInt("anything", 5), 5);
            EXPECT_TRUE(done.stores->plain().setInt("anything", 6));
            EXPECT_EQ(done.stores->plain().getInt("anything", 5), 6);
            bool setAside = false;
            for (auto& e : std::filesystem::directory_iterator(dir))
                setAside |= e.path().filename().string().rfind("prefs.db.damaged-", 0) == 0;
            EXPECT_TRUE(setAside);

            // Must come before loadScene, which is to meet the file with the early work already
            // handed over.
            app::StartWork::prime(done, file);
            World world;
            try {
                // Has to throw; getting past it is counted as a failure.
                world.loadScene(file.string());
                ADD_FAILURE() << "loaded " << c.text;
            } catch (const LoadError& e) {
                const std::string msg = e.what();
                for (auto& m : c.mustSay) EXPECT_NE(msg.find(m), std::string::npos) << msg << " lacks " << m;
            }
        }
    }
    // The asset cache outlives the test, so it is emptied before the files behind it are deleted.
    assets::clearCache();
    std::filesystem::remove_all(dir);
}

// The pictures are decoded ahead only for a window: a headless run draws nothing and reads none.
TEST(RunnerStart, AHeadlessRunDecodesNoPicture) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("tumbrelix-app-nopictures-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "textures");
    std::string error;
    // A real picture the sprite can find, so that a count of zero below cannot come from a missing
    // file.
    ASSERT_TRUE(render::writePng(dir / "textures" / "app_pic.png", render::Image(8, 8), error)) << error;
    std::ofstream(dir / "sprite.json")
        << R"({"objects":[{"name":"Pic","components":[{"type":"SpriteRenderer","sprite":"app_pic"}]}]})";
    // The folders are a setting of the whole program; the old ones are put back at the end for the
    // tests that follow.
    const auto saved = render::textureFolders();
    render::setTextureFolders({dir / "textures"});
    app::Options o;
    o.headless = true;
    o.dataDir = dir / "data";
    // The counter runs for the whole program and other tests may have raised it, so only the
    // difference counts.
    const size_t before = render::texturesDecoded();
    std::vector<std::string> lines;
    engine::log::setSink([&](LogLevel, std::string_view s) { lines.emplace_back(s); });
    {
        // The inner scope ends the app before the sink is removed and the counter read, so work
        // done while closing is covered too.
        app::App a(o);
        ASSERT_EQ(a.start((dir / "sprite.json").string()), 0);
        // Shows that the scene with the sprite was loaded, without which the test would prove
        // nothing.
        ASSERT_NE(a.world().find("Pic"), nullptr);
        a.runFrames(3);
    }
    engine::log::setSink(nullptr);
    EXPECT_EQ(render::texturesDecoded(), before);
    for (auto& l : lines) EXPECT_EQ(l.find("decoded ahead"), std::string::npos) << l;
    render::setTextureFolders(saved);
    std::filesystem::remove_all(dir);
}

TEST(RunnerStart, ABadSceneStopsStartWithTheLoadError) {
    auto dir = std::filesystem::temp_directory_path() / "tumbrelix-app-badscene";
    app::Options o;
    o.headless = true;
    o.dataDir = dir;
    app::App a(o);
    std::vector<std::string> errors;
    engine::log::setSink([&](LogLevel l, std::string_view s) {
        if (l == LogLevel::Error) errors.emplace_back(s);
    });
    // The failure comes back as a return value, 2, and not as an exception, and the message is
    // logged exactly once.
    EXPECT_EQ(a.start("/no/such/scene.json"), 2);
    engine::log::setSink(nullptr);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("/no/such/scene.json: cannot open the file"), std::string::npos);
    std::filesystem::remove_all(dir);
}
