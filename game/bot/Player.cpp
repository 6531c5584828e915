/*
 * Drives the running app frame by frame and plays it by reading the scene and tapping the screen.
 * Game frames are run through frame(), so a wait here is a loop that steps the app until a
 * condition holds, a limit passes or the app quits. startFromMenu or nextLevel brings the game
 * into play, playSubLevel shoots until an outcome shows, and waitForNextSubLevel or retry leads to
 * the next round. Any frame may reload the scene, so the stage is looked up again with stageView
 * instead of being held by pointer.
 */
#include "game/bot/Player.h"

#include <iostream>
#include <limits>

#include <fmt/format.h>

#include "engine/app/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/RigidBody.h"
#include "engine/ui/AnimatedView.h"
#include "engine/ui/Automation.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "game/bot/StageLookup.h"
#include "game/cannon/CannonController.h"
#include "game/shared/StageState.h"
#include "platform/camera/CameraShake.h"

namespace game::bot {

using engine::GameObject;
using engine::Vec2;
using engine::Vec3;
using engine::World;
namespace ui = engine::ui;

namespace {

// Waiting after a shot: at least this long, then until things are still, at most the longer time.
constexpr double kSettleMin = 0.5;
constexpr double kSettleMax = 2.5;
// A sub-level that neither clears nor is lost in this much frame time (paused or not) has stalled.
constexpr double kSubLevelLimit = 300.0;
// How long to look for a reachable obstacle before firing at the stack anyway.
constexpr double kNoTargetWait = 1.5;

bool visible(const engine::Ref<ui::AnimatedView>& v) {
    return v && v->isVisible();
}

// A button whose press calls `method`, somewhere under `root` (inactive objects included).
ui::Button* buttonCalling(GameObject* root, std::string_view method) {
    if (!root) return nullptr;
    // The object itself is tried before its children, depth first, and the first match wins.
    // Callers must check that the button can be pressed, since it may be on a hidden panel.
    if (auto* b = root->getComponent<ui::Button>())
        for (const auto& l : b->onClick.listeners())
            if (l.method == method) return b;
    for (auto* c : root->children())
        if (auto* b = buttonCalling(c, method)) return b;
    return nullptr;
}

GameObject* viewObject(const engine::Ref<ui::AnimatedView>& v) {
    return v ? &v->gameObject() : nullptr;
}

}  // namespace

std::string describe(const SubLevelOutcome& r) {
    const char* what = r.kind == SubLevelOutcome::Cleared ? "cleared"
                       : r.kind == SubLevelOutcome::Lost  ? "lost"
                                                          : "stalled";
    return fmt::format("level {}, sub-level {}: {}, balls used {} of {}, obstacles left {}, score {}",
                       r.level, r.subLevel, what, r.balls, r.allowance, r.obstaclesLeft, r.score);
}

// The parameter is moved into profile_, so the aimer and the hand are built from the member;
// profile_ has to stay declared ahead of both.
Player::Player(engine::app::App& app, uint64_t seed, LineSink out, Profile profile)
    : app_(app),
      profile_(std::move(profile)),
      aimer_(seed, profile_),
      out_(std::move(out)),
      hand_(seed, profile_) {}

World& Player::world() {
    return app_.world();
}
Vec2 Player::screen() {
    return app_.platform().screenSize();
}
bool Player::alive() const {
    return !app_.quitRequested();
}
// The scaled clock, used for pacing shots and settling; realTime below is the unscaled one, used
// for limits that must run out even when the game is paused.
double Player::gameTime() {
    return world().time().time;
}
double Player::realTime() {
    return world().time().unscaledTime;
}

// Stepping the app anywhere else would leave a gap in what the aimer observes.
void Player::frame() {
    app_.step();
    aimer_.observe(world());
}

template <class F>
bool Player::waitFor(double seconds, F done) {
    // The condition is tested before the clock and before the first frame, so one that already
    // holds costs no frame, and one that comes true on the last frame still counts.
    double until = realTime() + seconds;
    while (alive()) {
        if (done()) return true;
        if (realTime() >= until) return false;
        frame();
    }
    return false;
}

// Takes two frames. The cannon reads the press in the first of them, so a shot has already been
// counted when this returns.
void Player::tap(Vec2 p) {
    auto& in = app_.input();
    in.pointerMove(p);
    in.pointerPress(p);
    frame();
    in.pointerRelease(p);
    frame();
}

bool Player::pressButton(ui::Button* b, const char* what) {
    if (!b) {
        engine::log::warn("autoplay: no {} button in the scene", what);
        return false;
    }
    // A handle to the button's object, tested before `b` in the wait below: frames run there, and
    // the button may be destroyed with its scene.
    engine::ObjectRef owner = &b->gameObject();
    if (!waitFor(3.0, [&] { return owner && b->isInteractable(); })) {
        engine::log::warn("autoplay: the {} button never became pressable", what);
        return false;
    }
    Vec2 size = screen();
    if (auto* rt = b->gameObject().getComponent<ui::RectTransform>()) {
        ui::ScreenRect r = rt->screenRect();
        // The centre is tried first, then four points nearer the corners, as shares of the
        // rectangle. On a button 200 wide starting at x 100 they fall at x 200, 160 and 240. A
        // point is used only if it is on the screen and this button is the one found there.
        for (Vec2 f : {Vec2(0.5f), Vec2(0.3f), Vec2(0.7f), Vec2(0.3f, 0.7f), Vec2(0.7f, 0.3f)}) {
            Vec2 p = r.min + r.size() * f;
            if (p.x < 0.f || p.y < 0.f || p.x >= size.x || p.y >= size.y) continue;
            if (ui::buttonAt(p) != b) continue;
            tap(p);
            return true;
        }
    }
    // Covered or off the screen: press it from code.
    std::string error;
    if (!ui::clickButton(b->gameObject(), error)) {
        engine::log::warn("autoplay: cannot press the {} button: {}", what, error);
        return false;
    }
    frame();
    return true;
}

// Closes at most one panel per call. The names are tried in the order listed across the whole
// scene, and the test for interactable skips buttons that cannot be pressed now. A successful
// press runs frames, so callers must look at the scene afresh afterwards.
bool Player::dismissPanels() {
    static constexpr std::string_view kClosers[] = {"CloseFirstTimeBonusPanel", "CloseRewardPanel", "Later",
                                                    "later"};
    for (std::string_view method : kClosers)
        for (GameObject* root : world().roots())
            if (ui::Button* b = buttonCalling(root, method); b && b->isInteractable())
                return pressButton(b, "close");
    return false;
}

// `start_` is the cannon's own gate: CannonController::MouseInput fires nothing while it is false.
bool Player::inPlay() {
    CannonController* c = cannonOf(world());
    return StageState::initialized && c && c->start_;
}

bool Player::startFromMenu(std::string& why) {
    // A glance at the menu first: buttons see no press in a scene's very first frame.
    const double shown = realTime() + 0.2;
    // The panel must also have finished its animation, so that Play is pressed on a menu at rest.
    if (!waitFor(5.0, [&] {
            const auto bc = stageView(world());
            return realTime() >= shown && bc && visible(bc->menuPanel) && !bc->menuPanel->isAnimating();
        })) {
        why = stageView(world())
                  ? "the main menu never showed"
                  : "the scene has no stage (no object tagged \"ButtonCanvas\" with a ButtonCanvas)";
        return false;
    }
    dismissPanels();
    const auto bc = stageView(world());
    ui::Button* play = buttonCalling(viewObject(bc->menuPanel), "Play");
    // The menu panel is searched first; the whole stage is the second choice, in case Play sits
    // outside that panel.
    if (!play) play = buttonCalling(bc->object.get(), "Play");
    if (!pressButton(play, "play")) {
        why = "no play button to press";
        return false;
    }
    // A panel may open over the start of play. Whenever play has not begun, one is closed if
    // possible and the question is asked again, as closing it ran frames.
    if (!waitFor(5.0, [&] { return inPlay() || (dismissPanels() && inPlay()); })) {
        why = "pressing Play did not start a sub-level";
        return false;
    }
    return true;
}

// `previous` is the template instance taken before the cleared sub-level was played. Being in play
// is not enough, since the old instance may still be current for a while; a different one, or the
// win panel, ends the wait.
bool Player::waitForNextSubLevel(engine::ObjectRef previous) {
    return waitFor(15.0, [&] {
        const auto bc = stageView(world());
        if (!bc) return false;
        if (visible(bc->winPanel)) return true;
        return inPlay() && bc->currentPrefab && !(bc->currentPrefab == previous);
    });
}

bool Player::nextLevel(std::string& why) {
    const auto bc = stageView(world());
    if (!bc || !pressButton(buttonCalling(viewObject(bc->winPanel), "NextLevel"), "next-level")) {
        why = "no next-level button to press";
        return false;
    }
    // The win panel must be gone as well, or playSubLevel would read it as an immediate win.
    if (!waitFor(5.0, [&] {
            const auto now = stageView(world());
            return now && inPlay() && !visible(now->winPanel);
        })) {
        why = "the next level did not start";
        return false;
    }
    return true;
}

bool Player::retry(std::string& why) {
    const auto bc = stageView(world());
    if (!bc) {
        why = "no stage";
        return false;
    }
    ui::Button* b = bc->retryButton.get();
    if (!b) b = buttonCalling(viewObject(bc->losePanel), "Restart");
    // This handle goes empty when the old scene is torn down. Without it the wait below would find
    // the old stage at once and carry on before the reload.
    engine::ObjectRef old = bc->object;
    if (!pressButton(b, "retry")) {
        why = "no retry button to press";
        return false;
    }
    if (!waitFor(5.0, [&] { return !old && stageView(world()); })) {
        why = "retrying did not reload the scene";
        return false;
    }
    // The reloaded scene opens on the menu, so a retry has to press Play again.
    return startFromMenu(why);
}

// Each pass of the loop first asks whether the sub-level has ended, then works through the reasons
// not to shoot yet, and only then aims, taps and settles. Cleared and lost return from inside the
// loop; every stall breaks out to the shared ending, which logs the reason and fills in the rest.
SubLevelOutcome Player::playSubLevel() {
    SubLevelOutcome r;
    const auto bc = stageView(world());
    CannonController* cannon = cannonOf(world());
    if (!bc || !cannon) {
        r.why = "no stage or no cannon";
        return r;
    }
    r.level = bc->currentLevel;
    r.subLevel = bc->currentsubLevel;
    r.allowance = cannon->NumShoots;
    const double start = realTime();
    const engine::ObjectRef stageObject = bc->object;
    double noTargetSince = -1.0, blockedSince = -1.0;
    int idleTaps = 0;

    // Writes the outcome into `r` as well as reporting it. It is also handed to settle, so it can
    // run many times per shot and must stay free of other effects.
    auto ended = [&]() -> bool {
        const auto b = stageView(world());
        if (!b || !stageObject) {
            r.kind = SubLevelOutcome::Stalled;
            r.why = "the scene reloaded in the middle of the sub-level";
            return true;
        }
        r.score = StageState::score;
        // Clearing is tested before losing, so it wins if both show. A changed level or sub-level
        // number counts too, because the stage may have moved on before the bot looks. The level
        // is won when the win panel shows or the sub-level number has passed 5.
        if (b->currentsubLevel != r.subLevel || b->currentLevel != r.level || visible(b->winPanel)) {
            r.kind = SubLevelOutcome::Cleared;
            r.levelWon = visible(b->winPanel) || b->currentsubLevel > 5;
            r.obstaclesLeft = 0;
            return true;
        }
        if (visible(b->losePanel)) {
            r.kind = SubLevelOutcome::Lost;
            r.obstaclesLeft = int(world().countWithTag("Obstacles"));
            return true;
        }
        return false;
    };

    while (alive()) {
        if (ended()) {
            if (r.kind == SubLevelOutcome::Stalled) break;
            return r;
        }
        if (realTime() - start > kSubLevelLimit) {
            r.why = "the sub-level neither cleared nor was lost";
            break;
        }
        // Looked up on every pass, as the frames run since the last one may have replaced the
        // cannon.
        cannon = cannonOf(world());
        if (StageState::initialized && cannon && !cannon->start_) {
            // Firing is held back: most likely a panel waits for an answer.
            if (blockedSince < 0.0) blockedSince = realTime();
            // The half second lets a short hold pass by itself. Closing a panel restarts the
            // count, so a second panel gets the same grace.
            if (realTime() - blockedSince > 0.5 && dismissPanels()) blockedSince = -1.0;
            frame();
            continue;
        }
        blockedSince = -1.0;
        if (!(StageState::initialized && cannon && cannon->NumShoots >= 1)) {
            frame();  // out of balls: the countdown runs, or a late block still falls
            continue;
        }
        // A shaking camera moves the aim under the finger: give it a moment to rest.
        if (!waitFor(2.0, [] {
                auto* shake = platform::CameraShake::instance();
                return !shake || shake->activeShakes() == 0;
            }))
            engine::log::info("autoplay: the camera keeps shaking; aiming anyway");
        // The wait above may have run frames for up to two seconds. If the sub-level ended
        // meanwhile, the top of the loop handles it, and no ball is wasted.
        if (ended()) continue;
        // A person takes a moment between shots: to look, to breathe, to line up the next one.
        if (profile_.shotPause > 0.0 && gameTime() - lastShot_ < profile_.shotPause) {
            frame();
            continue;
        }
        std::optional<Vec2> pixel;
        if (auto shot = aimer_.choose(world(), screen())) {
            pixel = shot->pixel;
            noTargetSince = -1.0;
            if (GameObject* t = shot->target.get()) {
                Vec3 at = t->transform().position();
                engine::log::info(
                    "autoplay: tap ({:.0f}, {:.0f}) at '{}' ({:.2f}, {:.2f}, {:.2f}), merit {:.2f}{}",
                    pixel->x, pixel->y, t->name(), at.x, at.y, at.z, shot->merit,
                    shot->clearView ? "" : ", partly hidden");
            }
        } else {
            // Counted in game time, so a paused game does not use it up. Only a found target
            // resets it: after one fallback shot, the next follows without a new wait until a
            // target turns up.
            if (noTargetSince < 0.0) noTargetSince = gameTime();
            if (gameTime() - noTargetSince >= kNoTargetWait) pixel = aimer_.fallbackPixel(world(), screen());
            if (!pixel) {
                frame();
                continue;
            }
        }
        // Read before the tap, which lowers it: 7 before and 6 after means one shot fired.
        int before = cannon->NumShoots;
        pixel = hand_.lands(world(), *pixel, screen());
        lastShot_ = gameTime();
        tap(*pixel);
        cannon = cannonOf(world());
        int fired = cannon ? before - int(cannon->NumShoots) : 0;
        if (fired > 0) {
            r.balls += fired;
            idleTaps = 0;
        } else if (++idleTaps >= 5) {
            r.why = "taps on the screen no longer fire";
            break;
        }
        // If the sub-level ends while things settle, `r` is already filled in and the next pass
        // acts on it.
        settle(ended);
    }
    // The other ways out of the loop set a reason, so an empty one means alive() turned false.
    if (r.why.empty()) r.why = "the game quit";
    engine::log::warn("autoplay: {}", r.why);
    r.kind = SubLevelOutcome::Stalled;
    r.obstaclesLeft = int(world().countWithTag("Obstacles"));
    r.score = StageState::score;
    return r;
}

void Player::print(const std::string& line) {
    if (out_)
        out_(line);
    else
        std::cout << line << std::endl;
}

template <class F>
void Player::settle(F& ended) {
    // Two clocks: the limits are in game time, and the real one, a second longer, ends the wait
    // when game time runs slowly or stands still.
    const double t0 = gameTime(), r0 = realTime();
    bool measured = false;
    while (alive()) {
        if (ended()) return;
        CannonController* cannon = cannonOf(world());
        // Takes one sample per shot, the first speed above 1, so that a ball not yet moving does
        // not teach the aimer a false launch speed.
        if (!measured && cannon)
            if (auto* ball = cannon->lastBall()) {
                float v = glm::length(ball->velocity());
                if (v > 1.f) {
                    aimer_.learnLaunchSpeed(v);
                    measured = true;
                }
            }
        double e = gameTime() - t0;
        if (e >= kSettleMax || realTime() - r0 >= kSettleMax + 1.0) return;
        if (e >= kSettleMin && still()) return;
        frame();
    }
}

bool Player::still() {
    // With no obstacles left this stays infinite, every ball counts as below the stack, and the
    // scene is still at once.
    float lowest = std::numeric_limits<float>::infinity();
    for (GameObject* o : world().findAllWithTag("Obstacles")) {
        lowest = std::min(lowest, o->transform().position().y);
        // Kinematic bodies are left out, so a block moved that way does not hold up the next shot.
        // Blocks must be slower than 0.25, while balls below may still roll at up to 1.
        if (auto* b = bodyOf(*o); b && !b->isKinematic() && glm::length(b->velocity()) > 0.25f) return false;
    }
    for (GameObject* o : world().findAllWithTag("Ball")) {
        auto* b = bodyOf(*o);
        if (!b || b->isKinematic()) continue;
        // A ball below every block has fallen past the stack and no longer matters.
        if (o->transform().position().y < lowest - 1.5f) continue;
        if (glm::length(b->velocity()) > 1.f) return false;
    }
    return true;
}

}  // namespace game::bot
