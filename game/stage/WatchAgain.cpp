/*
 * Turns a request to watch a level into a playback. The request is only noted by ask; a frame hook
 * picks it up and calls start, which reads the kept run and hands it to the app. The playback
 * listener then notes which app is playing and adds the SKIP overlay, and skip stops the playback
 * of that app. The request and the playing app are shared by these steps as file-wide variables.
 */
#include "game/stage/WatchAgain.h"

#include <optional>

#include "engine/app/App.h"
#include "engine/app/Console.h"
#include "engine/app/RunTape.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/storage/Stores.h"
#include "game/stage/BestRuns.h"
#include "game/stage/PlaybackSkip.h"

namespace game::watchAgain {

namespace {

std::optional<int> asked;
engine::app::App* playing = nullptr;

// Called by the listener as a playback starts. A template that throws on loading and one that
// cannot be instantiated end in the same logged error, and the playback goes on.
void addOverlay(engine::app::App& app) {
    std::string error;
    engine::GameObject* made = nullptr;
    try {
        made = engine::scene::tryInstantiate(app.world(), engine::assets::loadTemplate(kOverlayTemplate),
                                             nullptr, error);
    } catch (const engine::LoadError& e) {
        error = e.what();
    }
    if (!made) {
        // Without its button the playback still ends by itself; the player is not kept waiting long.
        engine::log::error("the playback has no SKIP button: {}", error);
        return;
    }
    // Over the played-back scene, and over any scene it loads (RETRY reloads it).
    made->dontDestroyOnLoad();
    // Only a press counts, not a drag or a release. The buttons are looked up at each press rather
    // than held by pointer, so one that has been destroyed is never reached.
    app.tape().setHeldBackInput([&app](const engine::input::Input::Event& e) {
        if (e.kind != engine::input::Input::Event::Press) return;
        for (auto* s : app.world().findObjectsOfType<PlaybackSkip>())
            if (s->covers(e.at)) s->Click();
    });
}

// A missing run or a refused start is logged, and nothing else changes.
void start(engine::app::App& app, int level) {
    auto kept = bestRuns::read(app.stores().dataDir(), level, app.options().identity.version);
    if (!kept) {
        engine::log::warn("level {} has no kept run to watch", level);
        return;
    }
    engine::app::PlaybackOptions o;
    o.fromFrame = kept->merit.fromFrame;
    o.speed = kSpeed;
    o.scratch = app.stores().dataDir() / "playback";
    std::string error;
    // The run is moved into the app, so kept->run must not be read after this.
    if (!app.startPlayback(std::move(kept->run), o, error))
        engine::log::warn("the kept run of level {} cannot be watched: {}", level, error);
    else
        engine::log::info("watching the kept run of level {} again", level);
}

}  // namespace

// A second request before the hook runs replaces the first.
void ask(int level) {
    asked = level;
}

// Does nothing when no playback runs.
void skip() {
    if (playing) playing->stopPlayback();
}

void registerWatchAgain() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    engine::app::App::addPlaybackListener([](engine::app::App& app, bool starting) {
        // Drops a request still waiting at a start or an end, so it cannot set off another
        // playback later.
        asked.reset();
        playing = starting ? &app : nullptr;
        if (starting) addOverlay(app);
    });
    engine::app::Console::addSetup(
        "watch-again",
        [](engine::app::Console& console, engine::app::App& app) {
            asked.reset();
            console.addCommand("playback",
                               [&console, &app](const std::vector<std::string>& args, std::string& error) {
                                   if (!args.empty()) {
                                       error = "usage: playback";
                                       return false;
                                   }
                                   console.printJson({{"playback",
                                                       {{"playing", app.playingBack()},
                                                        {"frame", app.playbackFrame()},
                                                        {"speed", app.playingBack() ? kSpeed : 0}}}});
                                   return true;
                               });
            app.addFrameHook([&app] {
                if (!asked) return;
                const int level = *asked;
                // Cleared before the start, so a failed one is not tried again every frame. A
                // request made during a playback is dropped here too, not queued.
                asked.reset();
                if (!app.playingBack()) start(app, level);
            });
        },
        {{"playback",
          "print the playback of a kept run as one JSON line (playing, frame: the recorded\n"
          "frame it is on, speed: recorded frames a frame shown)"}});
}

}  // namespace game::watchAgain
