/*
 * Runs test showings of rewarded videos as a world system driven by frameEnd. Requests change the
 * state at once, but what the listener and the result callbacks hear goes into one queue, which
 * frameEnd empties after advancing first the showing and then the loads. A placement goes from
 * loading to loaded to showing, and back to loading when end restarts its timer. The pause and the
 * overlay are taken together with the showing and given up together in end. Until initialize has
 * succeeded no load advances and no showing can start.
 */
#include "platform/ads/RewardedVideo.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/Component.h"
#include "engine/core/Log.h"

namespace platform {

RewardedVideo& RewardedVideo::of(engine::World& world) {
    return of(world, Settings());
}

RewardedVideo& RewardedVideo::of(engine::World& world, const Settings& settings) {
    if (auto* s = world.system<RewardedVideo>()) return *s;
    return world.addSystem<RewardedVideo>(world, settings, Key());
}

RewardedVideo::RewardedVideo(engine::World& world, Settings settings, Key)
    : world_(world), settings_(std::move(settings)) {
    for (auto& name : settings_.placements) placements_.push_back({name});
}

void RewardedVideo::setListener(AdsListener* listener) {
    listener_ = listener;
    // Only a listener that is also a component gets a handle that can be checked later. Another
    // kind of listener is kept as a bare pointer, so it has to be removed with null before it
    // dies.
    auto* owner = dynamic_cast<engine::Component*>(listener);
    listenerOwner_ = engine::handleOf(owner);
    listenerOwned_ = owner != nullptr;
}

AdsListener* RewardedVideo::listener() const {
    if (listenerOwned_ && !engine::resolveComponent(listenerOwner_)) return nullptr;
    return listener_;
}

// The pointer stays good after the call because placements_ is filled in the constructor and not
// resized later.
RewardedVideo::Placement* RewardedVideo::find(const std::string& name) {
    for (auto& p : placements_)
        if (p.name == name) return &p;
    return nullptr;
}

const RewardedVideo::Placement* RewardedVideo::find(const std::string& name) const {
    return const_cast<RewardedVideo*>(this)->find(name);
}

void RewardedVideo::initialize(const std::string& gameId, bool testMode) {
    if (initialized_) {
        error(fmt::format("the rewarded video is already initialised (game id {})", gameId_));
        return;
    }
    // The test for empty is needed on its own, since all_of is true for an empty range.
    if (gameId.empty() ||
        !std::all_of(gameId.begin(), gameId.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        error(fmt::format("the rewarded video needs a game id of decimal digits, not '{}'", gameId));
        return;
    }
    if (!testMode)
        engine::log::warn("rewarded video: this platform has test videos only; running in test mode");
    initialized_ = true;
    gameId_ = gameId;
    for (auto& p : placements_) {
        p.loaded = false;
        p.loadLeft = settings_.loadSeconds;
    }
    engine::log::info("rewarded video: initialised in test mode, game id {}", gameId_);
}

bool RewardedVideo::isReady(const std::string& placement) const {
    const Placement* p = find(placement);
    return initialized_ && !heldNotReady_ && p && p->loaded;
}

float RewardedVideo::progress() const {
    if (!showing_ || settings_.videoSeconds <= 0.0) return 0.f;
    return float(std::clamp(showing_->elapsed / settings_.videoSeconds, 0.0, 1.0));
}

void RewardedVideo::error(std::string message) {
    engine::log::warn("rewarded video: {}", message);
    queue_.emplace_back(Report::Kind::Error, std::move(message));
}

// The error is queued before the result, so the listener hears onAdError and then onAdFinished at
// the same boundary. lastResult_ changes right away, even when the request failed because another
// video is showing; that showing itself is left untouched.
void RewardedVideo::fail(const std::string& placement, std::string message, ResultCallback onResult,
                         const engine::Component* owner) {
    error(std::move(message));
    lastResult_ = AdShowResult::Failed;
    queue_.emplace_back(placement, AdShowResult::Failed, std::move(onResult), engine::handleOf(owner),
                        owner != nullptr);
}

void RewardedVideo::show(const std::string& placement, ResultCallback onResult,
                         const engine::Component* owner) {
    Placement* p = find(placement);
    if (!initialized_)
        return fail(placement, "a video was asked for before the service was initialised",
                    std::move(onResult), owner);
    if (!p)
        return fail(placement, fmt::format("there is no placement '{}'", placement), std::move(onResult),
                    owner);
    if (showing_)
        return fail(placement, "a video was asked for while another one shows", std::move(onResult), owner);
    // A forced failure is used up only by a request that passed the checks above, but before
    // readiness is looked at. A forced Finish or Skip stays armed through failed requests until a
    // showing starts and takes it.
    if (forced_ == Forced::Fail) {
        forced_ = Forced::None;
        return fail(placement, fmt::format("the showing of '{}' failed (forced)", placement),
                    std::move(onResult), owner);
    }
    if (!isReady(placement))
        return fail(placement, fmt::format("'{}' is not ready", placement), std::move(onResult), owner);

    p->loaded = false;
    p->loadLeft = 0.0;  // the next load starts when this showing ends
    Showing s;
    s.placement = placement;
    s.onResult = std::move(onResult);
    s.owner = engine::handleOf(owner);
    s.owned = owner != nullptr;
    s.askedInFrame = world_.time().frameCount;
    s.forced = std::exchange(forced_, Forced::None);
    showing_ = std::move(s);
    pause_.begin(world_);
    overlay_.open(world_, [this] { close(); });
    engine::log::info("rewarded video: showing '{}'", placement);
    queue_.emplace_back(Report::Kind::Started, placement);
}

// Only sets a flag that advanceShowing reads, so a press does not take the overlay down from
// inside its own button's callback.
void RewardedVideo::close() {
    if (showing_) showing_->closeAsked = true;
}

// Needs a current showing, since showing_ is dereferenced unchecked. The showing is moved out
// before the reset because its placement, callback and owner are still needed for the report.
void RewardedVideo::end(AdShowResult result) {
    Showing s = std::move(*showing_);
    showing_.reset();
    overlay_.close(world_);
    pause_.end(world_);
    if (Placement* p = find(s.placement)) p->loadLeft = settings_.loadSeconds;
    lastResult_ = result;
    engine::log::info("rewarded video: '{}' ended {}", s.placement, toString(result));
    queue_.emplace_back(s.placement, result, std::move(s.onResult), s.owner, s.owned);
}

void RewardedVideo::holdNotReady(bool hold) {
    if (heldNotReady_ == hold) return;
    heldNotReady_ = hold;
    if (hold) return;
    // Placements that were loaded under the hold are announced again here. One whose timer ran out
    // meanwhile is still unloaded, and the next advanceLoads reports it.
    for (auto& p : placements_)
        if (initialized_ && p.loaded) queue_.emplace_back(Report::Kind::Ready, p.name);
}

void RewardedVideo::finishLoadingNow() {
    if (!initialized_) return;
    for (auto& p : placements_)
        if (!p.loaded && !(showing_ && showing_->placement == p.name)) p.loadLeft = 0.0;
    // A step of zero is enough, as the timers are already at zero. Under a hold they stay there
    // and nothing becomes loaded.
    advanceLoads(0.0);
}

void RewardedVideo::advanceShowing(double dt) {
    if (!showing_) return;
    Showing& s = *showing_;
    // The frame that asked for the showing is not part of it: it was half over. (Asked between
    // frames, as a script does, the next frame is the first of the showing.)
    if (s.askedInFrame == world_.time().frameCount) return;
    // Forced results come before the time is counted, and Finish wins over a close press. A press
    // in the frame where the video would have run out still ends it Skipped.
    if (s.forced == Forced::Finish) return end(AdShowResult::Finished);
    if (s.forced == Forced::Skip || s.closeAsked) return end(AdShowResult::Skipped);
    s.elapsed += dt;
    overlay_.setProgress(progress());
    // With videoSeconds 4.0 and frames of 0.25 s, the sixteenth counted frame ends the showing.
    // Since end resets showing_, s must not be used after it.
    if (s.elapsed >= settings_.videoSeconds) end(AdShowResult::Finished);
}

void RewardedVideo::advanceLoads(double dt) {
    if (!initialized_) return;
    for (auto& p : placements_) {
        if (p.loaded || (showing_ && showing_->placement == p.name)) continue;
        p.loadLeft -= dt;
        // The tolerance absorbs rounding: taking 0.1 from 1.0 ten times in double leaves about
        // 1.4e-16, which would otherwise cost one more frame. The timer also runs down during a
        // hold; only the step to loaded waits.
        if (p.loadLeft > 1e-9 || heldNotReady_) continue;
        p.loaded = true;
        engine::log::info("rewarded video: '{}' is ready", p.name);
        queue_.emplace_back(Report::Kind::Ready, p.name);
    }
}

void RewardedVideo::deliver() {
    // A listener may ask for more (a new showing): those reports wait for the next boundary.
    std::vector<Report> reports = std::move(queue_);
    queue_.clear();
    for (auto& r : reports) {
        // Looked up for each report, because an earlier one may have replaced or destroyed the
        // listener.
        AdsListener* l = listener();
        switch (r.kind) {
            case Report::Kind::Ready:
                if (l) l->onAdReady(r.text);
                break;
            case Report::Kind::Started:
                if (l) l->onAdStarted(r.text);
                break;
            case Report::Kind::Error:
                if (l) l->onAdError(r.text);
                break;
            case Report::Kind::Finished:
                // A callback whose owner is gone is dropped, but the listener still hears the
                // result. The callback may itself change the listener, hence the second lookup
                // below.
                if (r.onResult && (!r.owned || engine::resolveComponent(r.owner))) r.onResult(r.result);
                if ((l = listener())) l->onAdFinished(r.text, r.result);
                break;
        }
    }
}

// The frame that ends a showing also counts toward the next load: with loadSeconds 1.0 and frames
// of 0.25 s, 0.75 s is left after it. Delivery comes last so that this frame's reports go out now.
void RewardedVideo::frameEnd() {
    const double dt = world_.time().unscaledDeltaTime;
    advanceShowing(dt);
    advanceLoads(dt);
    deliver();
}

}  // namespace platform
