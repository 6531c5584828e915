// The rewarded-video service. On the desktop it runs in test mode, the only mode there: its videos
// are a test picture with a progress bar and a close button (TestVideoOverlay).
//
//   auto& ads = platform::RewardedVideo::of(world);     // the world's service, added on first use
//   ads.setListener(this);                              // an AdsListener; one at a time
//   ads.initialize(gameId, /*testMode=*/true);
//   if (ads.isReady("rewardedVideo")) ads.show("rewardedVideo");
//
// Readiness: each placement loads for loadSeconds of real time after initialisation and after each
// of its showings. A showing covers the screen, holds the game's time scale at 0 and mutes the
// sound, and ends Finished when it has run videoSeconds, Skipped when the close button is pressed
// first; a request that cannot show (not initialised, unknown placement, not ready, one already
// showing, or forced by QA) ends Failed at once, after an error report. Every report (ready,
// started, finished, error) and every result callback waits in a queue and arrives at the next
// frame boundary, on the main thread.
//
// It is a world system: it survives scene loads, runs on unscaled time (so while the game's time
// scale is 0), and headless it does the same, minus the drawing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/World.h"
#include "platform/ads/AdShowResult.h"
#include "platform/ads/AdsListener.h"
#include "platform/ads/PlaybackPause.h"
#include "platform/ads/TestVideoOverlay.h"

namespace platform {

class RewardedVideo : public engine::System {
    struct Key {
        explicit Key() = default;
    };

  public:
    static constexpr const char* kPlacement = "rewardedVideo";

    struct Settings {
        std::vector<std::string> placements{kPlacement};
        double loadSeconds = 1.0;   // from initialisation, or the end of a showing, to ready
        double videoSeconds = 4.0;  // how long the test video runs
    };
    // What QA may force on the next request to show (see AdsConsole).
    enum class Forced { None, Finish, Skip, Fail };
    using ResultCallback = std::function<void(AdShowResult)>;

    // The world's service, added on first use (with `settings` then; later calls ignore them).
    static RewardedVideo& of(engine::World& world);
    static RewardedVideo& of(engine::World& world, const Settings& settings);
    RewardedVideo(engine::World& world, Settings settings, Key);
    RewardedVideo(const RewardedVideo&) = delete;
    RewardedVideo& operator=(const RewardedVideo&) = delete;

    // The one listener; null removes it. A listener that is a component is dropped when destroyed.
    void setListener(AdsListener* listener);

    // Starts the service and the first loads. The game id must be a decimal number; a bad one, or
    // a second call, is reported as an error. testMode false still runs the test videos, with a
    // warning: the desktop has no others.
    void initialize(const std::string& gameId, bool testMode);
    bool isInitialized() const { return initialized_; }
    bool testMode() const { return initialized_; }  // the only mode here
    const std::string& gameId() const { return gameId_; }

    bool isReady(const std::string& placement = kPlacement) const;
    // Asks for a showing. `onResult`, when given, hears the result as the listener does; with an
    // owner it is dropped if that component is gone by then.
    void show(const std::string& placement = kPlacement, ResultCallback onResult = {},
              const engine::Component* owner = nullptr);
    bool isShowing() const { return showing_.has_value(); }
    // How far the showing has run, 0 to 1 (0 when none shows).
    float progress() const;
    // The close button: the showing ends Skipped at the next frame boundary.
    void close();
    // The result of the last request that ended, if any.
    std::optional<AdShowResult> lastResult() const { return lastResult_; }

    // ---- QA
    void forceNext(Forced f) { forced_ = f; }
    Forced forced() const { return forced_; }
    // While held, no placement is ready (shows fail) and nothing loads to ready.
    void holdNotReady(bool hold);
    bool heldNotReady() const { return heldNotReady_; }
    // Ends every load at once (the `ads show` command does not make QA wait).
    void finishLoadingNow();

    // Advances the showing and the loads by this frame's real time, then delivers the reports.
    void frameEnd() override;

  private:
    struct Placement {
        std::string name;
        bool loaded = false;
        double loadLeft = 0.0;  // while not loaded and the service is initialised
    };
    struct Showing {
        std::string placement;
        ResultCallback onResult;
        engine::Handle owner;
        bool owned = false;
        double elapsed = 0.0;
        uint64_t askedInFrame = 0;
        bool closeAsked = false;
        Forced forced = Forced::None;
    };
    struct Report {
        enum class Kind { Ready, Started, Finished, Error };
        Report(Kind k, std::string t) : kind(k), text(std::move(t)) {}
        Report(std::string placement, AdShowResult r, ResultCallback cb, engine::Handle o, bool isOwned)
            : kind(Kind::Finished),
              text(std::move(placement)),
              result(r),
              onResult(std::move(cb)),
              owner(o),
              owned(isOwned) {}
        Kind kind;
        std::string text;  // the placement, or the error message
        AdShowResult result = AdShowResult::Failed;
        ResultCallback onResult;
        engine::Handle owner;
        bool owned = false;
    };

    Placement* find(const std::string& name);
    const Placement* find(const std::string& name) const;
    void error(std::string message);
    void fail(const std::string& placement, std::string message, ResultCallback onResult,
              const engine::Component* owner);
    void end(AdShowResult result);
    void advanceShowing(double dt);
    void advanceLoads(double dt);
    void deliver();
    AdsListener* listener() const;

    engine::World& world_;
    Settings settings_;
    std::vector<Placement> placements_;
    bool initialized_ = false;
    std::string gameId_;
    AdsListener* listener_ = nullptr;
    engine::Handle listenerOwner_;
    bool listenerOwned_ = false;
    std::optional<Showing> showing_;
    std::vector<Report> queue_;
    std::optional<AdShowResult> lastResult_;
    Forced forced_ = Forced::None;
    bool heldNotReady_ = false;
    PlaybackPause pause_;
    TestVideoOverlay overlay_;
};

}  // namespace platform
