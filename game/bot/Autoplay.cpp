#include "game/bot/Autoplay.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <iostream>

#include <fmt/format.h>

#include "engine/app/App.h"
#include "engine/audio/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/storage/Stores.h"
#include "engine/ui/AnimatedView.h"
#include "engine/ui/Automation.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Raycaster.h"
#include "game/cannon/CannonController.h"
#include "game/obstacles/GlassPieces.h"
#include "game/obstacles/Shrink.h"
#include "game/stage/ButtonCanvas.h"
#include "game/stage/NoOfBalls.h"
#include "platform/camera/CameraShake.h"
#include "platform/rating/RatePrompt.h"

namespace game::bot {

using engine::GameObject;
using engine::Vec2;
using engine::Vec3;
using engine::World;
namespace physics = engine::physics;
namespace ui = engine::ui;

namespace {

// Presses strictly below this height (pixels from the bottom) never fire; keep a little clear of it.
constexpr float kBottomStrip = 120.f;
constexpr float kScreenMargin = 6.f;
// How far ahead of a block the bot looks for the end of the surface it stands on (metres).
constexpr float kEdgeSearch = 8.f;
constexpr float kEdgeStep = 0.5f;
// Waiting after a shot: at least this long, then until things are still, at most the longer time.
constexpr double kSettleMin = 0.5;
constexpr double kSettleMax = 2.5;
// A sub-level that neither clears nor is lost in this much frame time (paused or not) has stalled.
constexpr double kSubLevelLimit = 300.0;
// How long to look for a reachable obstacle before firing at the stack anyway.
constexpr double kNoTargetWait = 1.5;

uint64_t key(engine::Handle h) {
    return (uint64_t(h.index) << 32) | h.generation;
}

ButtonCanvas* stageOf(World& w) {
    GameObject* o = w.findWithTag("ButtonCanvas");
    return o ? o->getComponent<ButtonCanvas>() : nullptr;
}

CannonController* cannonOf(World& w) {
    if (CannonController* c = ButtonCanvas::player.get()) return c;
    GameObject* o = w.findWithTag("Player");
    return o ? o->getComponent<CannonController>() : nullptr;
}

// The heads-up display's raycaster, found the way the cannon finds it.
ui::GraphicRaycaster* hudCaster(World& w) {
    if (auto* c = CannonController::_Caster.get()) return c;
    if (GameObject* canvas = w.findWithTag("ButtonCanvas"))
        if (engine::Transform* hud = canvas->transform().find("HUD"))
            return hud->gameObject().getComponent<ui::GraphicRaycaster>();
    return nullptr;
}

bool visible(const engine::Ref<ui::AnimatedView>& v) {
    return v && v->isVisible();
}

bool hasTagUp(const GameObject* o, std::string_view tag) {
    for (; o; o = o->parent())
        if (o->compareTag(tag)) return true;
    return false;
}

bool isWithin(const GameObject* o, const GameObject& root) {
    for (; o; o = o->parent())
        if (o == &root) return true;
    return false;
}

// The hit belongs to the obstacle: its own collider, a child collider, or the body it is part of.
bool belongsTo(const physics::RaycastHit& hit, const GameObject& obstacle) {
    if (isWithin(hit.gameObject, obstacle)) return true;
    if (hit.rigidbody && isWithin(&hit.rigidbody->gameObject(), obstacle)) return true;
    return hit.rigidbody && isWithin(&obstacle, hit.rigidbody->gameObject());
}

struct Shape {
    Vec3 centre{0.f};
    Vec3 half{0.5f};
};

Shape shapeOf(GameObject& o) {
    Shape s;
    s.centre = o.transform().position();
    auto* c = o.getComponent<physics::Collider>();
    if (!c) c = o.getComponentInChildren<physics::Collider>();
    if (!c) return s;
    const engine::Transform& t = c->gameObject().transform();
    Vec3 scale = glm::abs(t.lossyScale());
    auto d = c->shape();
    switch (d.kind) {
        case physics::detail::ShapeKind::Box:
            s.half = d.dims * scale * 0.5f;
            break;
        case physics::detail::ShapeKind::Sphere:
            s.half = Vec3(d.dims.x * std::max({scale.x, scale.y, scale.z}));
            break;
        default: {
            float r = d.dims.x * std::max(scale.x, scale.z);
            s.half = Vec3(r, std::max(d.dims.y * scale.y * 0.5f, r), r);
        }
    }
    s.centre = t.transformPoint(c->center());
    return s;
}

physics::RigidBody* bodyOf(GameObject& o) {
    if (auto* b = o.getComponent<physics::RigidBody>()) return b;
    return o.getComponentInParent<physics::RigidBody>();
}

struct Ground {
    bool found = false;
    float y = 0.f;
    bool removal = false;  // a solid removal zone: what lands there is gone
};

// The surface under a point that holds blocks up: the first collider below that is not an
// obstacle, a ball or a moving body. Obstacles on the way are looked through.
Ground groundBelow(physics::PhysicsWorld& pw, Vec3 from) {
    Vec3 origin = from;
    for (int i = 0; i < 16; ++i) {
        physics::RaycastHit hit;
        if (!pw.raycast(origin, Vec3(0.f, -1.f, 0.f), hit, 60.f)) return {};
        GameObject* o = hit.gameObject;
        bool moving = hit.rigidbody && !hit.rigidbody->isKinematic();
        if (o && !moving && !hasTagUp(o, "Obstacles") && !hasTagUp(o, "Ball"))
            return Ground{true, hit.point.y, o->getComponent<Shrink>() != nullptr};
        // Just inside what was hit, so the next cast starts within it and sees past it.
        origin = hit.point + Vec3(0.f, -0.02f, 0.f);
    }
    return {};
}

// How far a block can travel along `dir` before the surface under it ends or drops away.
float edgeDistance(physics::PhysicsWorld& pw, Vec3 centre, Vec3 dir, float groundY) {
    for (float s = kEdgeStep; s <= kEdgeSearch; s += kEdgeStep) {
        Ground g = groundBelow(pw, centre + dir * s);
        if (!g.found || g.removal || g.y < groundY - 0.4f) return s;
    }
    return kEdgeSearch + kEdgeStep;
}

// The launch speed a ball of the selected cannon gets: force × 1000 over one fixed step, by mass.
float guessLaunchSpeed(const CannonController& cannon) {
    float mass = 1.f;
    int n = engine::storage::stores().secure().getInt("SelectedCannon", 1);
    if (n >= 1 && size_t(n) <= cannon.cannonBalls.size() && cannon.cannonBalls[size_t(n - 1)]) {
        const auto& tree = *cannon.cannonBalls[size_t(n - 1)].tree;
        if (auto comps = tree.find("components"); comps != tree.end() && comps->is_array())
            for (const auto& c : *comps)
                if (c.value("type", "") == "RigidBody" && c.contains("mass") && c["mass"].is_number())
                    mass = std::max(0.01f, c["mass"].get<float>());
    }
    float v = float(int(cannon.force)) * 1000.f * engine::Time::kFixedStep / mass;
    return std::clamp(v, 5.f, 200.f);
}

// A button whose press calls `method`, somewhere under `root` (inactive objects included).
ui::Button* buttonCalling(GameObject* root, std::string_view method) {
    if (!root) return nullptr;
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

// ---- Aiming -------------------------------------------------------------------------------------

bool pressFires(World& world, Vec2 pixel, Vec2 screen) {
    if (!std::isfinite(pixel.x) || !std::isfinite(pixel.y)) return false;
    if (pixel.x < kScreenMargin || pixel.x > screen.x - kScreenMargin) return false;
    if (pixel.y < kBottomStrip + kScreenMargin || pixel.y > screen.y - kScreenMargin) return false;
    if (auto* hud = hudCaster(world); hud && !hud->raycast(pixel).empty()) return false;
    return ui::buttonAt(pixel) == nullptr;
}

Aimer::Aimer(uint64_t seed) : rng_(seed) {}

void Aimer::learnLaunchSpeed(float speed) {
    if (std::isfinite(speed) && speed > 1.f) launchSpeed_ = speed;
}

void Aimer::observe(World& world) {
    double now = world.time().time;
    std::unordered_map<uint64_t, Track> next;
    for (GameObject* o : world.findAllWithTag("Obstacles")) {
        uint64_t k = key(o->handle());
        Track t{o->transform().position(), Vec3(0.f), now};
        if (auto it = tracks_.find(k); it != tracks_.end()) {
            double dt = now - it->second.time;
            if (dt > 1e-4) {
                Vec3 v = (t.position - it->second.position) / float(dt);
                t.velocity = it->second.velocity * 0.5f + v * 0.5f;
            } else {
                t = it->second;
            }
        }
        next.emplace(k, t);
    }
    tracks_ = std::move(next);
}

std::optional<ShotChoice> Aimer::choose(World& world, Vec2 screen) {
    auto* cam = engine::render::Camera::main(world);
    CannonController* cannon = cannonOf(world);
    if (!cam || !cannon) return std::nullopt;
    auto* pw = world.system<physics::PhysicsWorld>();
    if (pw) pw->syncTransforms();

    const Vec3 camPos = cam->transform().position();
    const Vec3 camFwd = cam->transform().forward();
    const Vec3 camRight = cam->transform().right();
    const Vec3 camUp = cam->transform().up();
    const Vec3 muzzle =
        cannon->spawnPoint ? cannon->spawnPoint->transform().position() : cannon->transform().position();
    float aimDepth = float(int(cannon->distance));
    if (aimDepth <= 0.f) aimDepth = 25.f;
    const Vec3 gravity = pw ? pw->gravity() : Vec3(0.f, -9.81f, 0.f);
    const float speed = launchSpeed_ > 0.f ? launchSpeed_ : guessLaunchSpeed(*cannon);
    std::uniform_real_distribution<float> unit(-1.f, 1.f), luck(0.f, 0.5f);

    // The tap whose aim point puts the ball's line from the muzzle through `target`, lifted for
    // the drop on the way.
    auto pixelFor = [&](Vec3 target) -> std::optional<Vec2> {
        float t = glm::length(target - muzzle) / speed;
        Vec3 lifted = target - gravity * (0.5f * t * t);
        float dM = glm::dot(muzzle - camPos, camFwd), dT = glm::dot(lifted - camPos, camFwd);
        Vec3 aim = lifted;
        if (dT - dM > 0.3f) {
            float k = (aimDepth - dM) / (dT - dM);
            if (k <= 0.f) return std::nullopt;
            aim = muzzle + (lifted - muzzle) * k;
        }
        Vec3 s = cam->worldToScreenPoint(aim);
        if (s.z <= 0.f) return std::nullopt;
        return Vec2(s);
    };
    auto firstHit = [&](Vec3 from, Vec3 dir, const GameObject& o) {
        if (!pw || glm::length(dir) < 1e-4f) return true;
        physics::RaycastHit hit;
        return pw->raycast(from, dir, hit) && belongsTo(hit, o);
    };

    struct Candidate {
        ShotChoice shot;
        int tier = 0;  // 2: seen by the camera and on the ball's path; 1: one of them; 0: neither
    };
    std::optional<Candidate> best;
    const std::vector<GameObject*> obstacles = world.findAllWithTag("Obstacles");
    for (GameObject* o : obstacles) {
        Shape shape = shapeOf(*o);
        physics::RigidBody* body = bodyOf(*o);
        bool dynamic = body && !body->isKinematic();
        Ground ground = pw ? groundBelow(*pw, shape.centre) : Ground{};
        const bool held = ground.found && !ground.removal;
        // Already falling with nothing below to stop it: it is on its way out, no ball needed.
        if (pw && dynamic && !held && body->velocity().y < -1.f) continue;
        // Still flying or tumbling from an earlier hit: let it land first.
        bool unsettled = dynamic && glm::length(body->velocity()) > 2.f;
        // Where it will be when the ball gets there, for blocks that swing, circle or slide on
        // their own (followed by their transforms, whatever moves them).
        Vec3 lead(0.f);
        if (!unsettled)
            if (auto it = tracks_.find(key(o->handle()));
                it != tracks_.end() && glm::length(it->second.velocity) > 0.2f)
                lead = it->second.velocity;

        // A few seeded offsets across the face the camera sees; the first that can be tapped wins.
        std::optional<Vec2> pixel;
        Vec3 aimAt = shape.centre;
        // Seeded offsets near the middle first; wider when an interface graphic covers the middle.
        for (int attempt = 0; attempt < 8 && !pixel; ++attempt) {
            float spread = attempt < 4 ? 0.35f : attempt == 4 ? 0.f : 0.85f;
            Vec3 p = shape.centre + camRight * (unit(rng_) * spread * shape.half.x) +
                     camUp * (unit(rng_) * spread * shape.half.y);
            p += lead * (glm::length(p - muzzle) / speed);
            if (auto px = pixelFor(p); px && pressFires(world, *px, screen)) {
                pixel = px;
                aimAt = p;
            }
        }
        if (!pixel) continue;

        Vec3 seen = cam->worldToScreenPoint(aimAt);
        engine::render::Ray view = cam->screenPointToRay(Vec2(seen));
        bool camOk = seen.z > 0.f && firstHit(view.origin, view.direction, *o);
        bool pathOk = firstHit(muzzle, aimAt - muzzle, *o);

        float merit = luck(rng_);
        if (o->getComponent<GlassPieces>()) merit += 2.f;  // any touch of a ball clears glass
        if (pw) {
            Vec3 dir = aimAt - muzzle;
            dir.y = 0.f;
            dir = glm::length(dir) > 1e-4f ? glm::normalize(dir) : Vec3(0.f, 0.f, -1.f);
            if (held) {
                float height = shape.centre.y - shape.half.y - ground.y;
                float edge = edgeDistance(*pw, shape.centre, dir, ground.y);
                merit += 2.5f * std::exp(-edge / 2.f) + 0.5f * std::clamp(height, 0.f, 4.f);
            } else {
                merit += 2.5f;  // nothing holds it up once it is hit
            }
        }
        if (unsettled) merit -= 3.f;

        Candidate c{ShotChoice{o, *pixel, merit, camOk && pathOk}, int(camOk) + int(pathOk)};
        if (!best || c.tier > best->tier || (c.tier == best->tier && c.shot.merit > best->shot.merit))
            best = c;
    }
    if (!best) return std::nullopt;
    return best->shot;
}

std::optional<Vec2> Aimer::fallbackPixel(World& world, Vec2 screen) {
    auto* cam = engine::render::Camera::main(world);
    std::vector<Vec2> tries;
    if (cam) {
        for (GameObject* o : world.findAllWithTag("Obstacles")) {
            Vec3 s = cam->worldToScreenPoint(o->transform().position());
            if (s.z > 0.f) tries.emplace_back(s);
        }
        std::shuffle(tries.begin(), tries.end(), rng_);
    }
    // Else anywhere in the middle of the screen that fires.
    for (float fy : {0.55f, 0.45f, 0.65f, 0.35f, 0.75f})
        for (float fx : {0.5f, 0.35f, 0.65f, 0.2f, 0.8f}) tries.emplace_back(screen.x * fx, screen.y * fy);
    for (Vec2 p : tries) {
        p.x = std::clamp(p.x, kScreenMargin + 1.f, screen.x - kScreenMargin - 1.f);
        p.y = std::clamp(p.y, kBottomStrip + kScreenMargin + 1.f, screen.y - kScreenMargin - 1.f);
        if (pressFires(world, p, screen)) return p;
    }
    return std::nullopt;
}

// ---- Playing ------------------------------------------------------------------------------------

namespace {

struct SubLevelOutcome {
    enum Kind { Cleared, Lost, Stalled } kind = Stalled;
    int level = 0, subLevel = 0;
    int allowance = 0;  // balls in the cannon when the sub-level started
    int balls = 0;      // shots fired
    int obstaclesLeft = 0;
    int score = 0;
    bool levelWon = false;
    std::string why;  // for a stalled one
};

// Drives one app through its screen: taps, waits and watching the stage.
class Runner {
  public:
    Runner(engine::app::App& app, uint64_t seed, LineSink out)
        : app_(app), aimer_(seed), out_(std::move(out)) {}

    World& world() { return app_.world(); }
    Vec2 screen() { return app_.platform().screenSize(); }
    bool alive() const { return !app_.quitRequested(); }
    double gameTime() { return world().time().time; }
    double realTime() { return world().time().unscaledTime; }

    void frame() {
        app_.step();
        aimer_.observe(world());
    }
    // Runs frames until `done` holds or `seconds` of real frame time have passed; says which.
    template <class F>
    bool waitFor(double seconds, F done) {
        double until = realTime() + seconds;
        while (alive()) {
            if (done()) return true;
            if (realTime() >= until) return false;
            frame();
        }
        return false;
    }
    // A person's tap: the press and the release land in separate frames.
    void tap(Vec2 p) {
        auto& in = app_.input();
        in.pointerMove(p);
        in.pointerPress(p);
        frame();
        in.pointerRelease(p);
        frame();
    }

    // Taps the button where it is on the screen, once its view has finished appearing.
    bool pressButton(ui::Button* b, const char* what) {
        if (!b) {
            engine::log::warn("autoplay: no {} button in the scene", what);
            return false;
        }
        engine::ObjectRef owner = &b->gameObject();
        if (!waitFor(3.0, [&] { return owner && b->isInteractable(); })) {
            engine::log::warn("autoplay: the {} button never became pressable", what);
            return false;
        }
        Vec2 size = screen();
        if (auto* rt = b->gameObject().getComponent<ui::RectTransform>()) {
            ui::ScreenRect r = rt->screenRect();
            for (Vec2 f : {Vec2(0.5f), Vec2(0.3f), Vec2(0.7f), Vec2(0.3f, 0.7f), Vec2(0.7f, 0.3f)}) {
                Vec2 p = r.min + r.size() * f;
                if (p.x < 0.f || p.y < 0.f || p.x >= size.x || p.y >= size.y) continue;
                if (ui::buttonAt(p) != b) continue;
                tap(p);
                return true;
            }
        }
        // Covered or off the screen: press it as the console's click does.
        std::string error;
        if (!ui::clickButton(b->gameObject(), error)) {
            engine::log::warn("autoplay: cannot press the {} button: {}", what, error);
            return false;
        }
        frame();
        return true;
    }

    // Closes a panel that stands between the player and the game (the welcome bonus, a reward,
    // the rate prompt, answered "later" as a person in a hurry would). Says whether it did.
    bool dismissPanels() {
        static constexpr std::string_view kClosers[] = {"CloseFirstTimeBonusPanel", "CloseRewardPanel",
                                                        "Later", "later"};
        for (std::string_view method : kClosers)
            for (GameObject* root : world().roots())
                if (ui::Button* b = buttonCalling(root, method); b && b->isInteractable())
                    return pressButton(b, "close");
        return false;
    }

    bool inPlay() {
        CannonController* c = cannonOf(world());
        return ButtonCanvas::initialized && c && c->start_;
    }

    // From the main menu: presses Play and waits for the first sub-level.
    bool startFromMenu(std::string& why) {
        // A glance at the menu first: buttons see no press in a scene's very first frame.
        const double shown = realTime() + 0.2;
        if (!waitFor(5.0, [&] {
                ButtonCanvas* bc = stageOf(world());
                return realTime() >= shown && bc && visible(bc->menuPanel) && !bc->menuPanel->isAnimating();
            })) {
            why = stageOf(world())
                      ? "the main menu never showed"
                      : "the scene has no stage (no object tagged \"ButtonCanvas\" with a ButtonCanvas)";
            return false;
        }
        dismissPanels();
        ButtonCanvas* bc = stageOf(world());
        ui::Button* play = buttonCalling(viewObject(bc->menuPanel), "Play");
        if (!play) play = buttonCalling(&bc->gameObject(), "Play");
        if (!pressButton(play, "play")) {
            why = "no play button to press";
            return false;
        }
        if (!waitFor(5.0, [&] { return inPlay() || (dismissPanels() && inPlay()); })) {
            why = "pressing Play did not start a sub-level";
            return false;
        }
        return true;
    }

    // After a cleared sub-level: waits for the next one (or the level-won view).
    bool waitForNextSubLevel(engine::ObjectRef previous) {
        return waitFor(15.0, [&] {
            ButtonCanvas* bc = stageOf(world());
            if (!bc) return false;
            if (visible(bc->winPanel)) return true;
            return inPlay() && bc->currentPrefab && !(bc->currentPrefab == previous);
        });
    }

    bool nextLevel(std::string& why) {
        ButtonCanvas* bc = stageOf(world());
        if (!bc || !pressButton(buttonCalling(viewObject(bc->winPanel), "NextLevel"), "next-level")) {
            why = "no next-level button to press";
            return false;
        }
        if (!waitFor(5.0, [&] {
                ButtonCanvas* now = stageOf(world());
                return now && inPlay() && !visible(now->winPanel);
            })) {
            why = "the next level did not start";
            return false;
        }
        return true;
    }

    // Through the loss view's retry button: the scene reloads at the main menu of the same level.
    bool retry(std::string& why) {
        ButtonCanvas* bc = stageOf(world());
        if (!bc) {
            why = "no stage";
            return false;
        }
        ui::Button* b = bc->retryButton.get();
        if (!b) b = buttonCalling(viewObject(bc->losePanel), "Restart");
        engine::ObjectRef old = &bc->gameObject();
        if (!pressButton(b, "retry")) {
            why = "no retry button to press";
            return false;
        }
        if (!waitFor(5.0, [&] { return !old && stageOf(world()); })) {
            why = "retrying did not reload the scene";
            return false;
        }
        return startFromMenu(why);
    }

    // Plays the sub-level in play until it is cleared or lost.
    SubLevelOutcome playSubLevel() {
        SubLevelOutcome r;
        ButtonCanvas* bc = stageOf(world());
        CannonController* cannon = cannonOf(world());
        if (!bc || !cannon) {
            r.why = "no stage or no cannon";
            return r;
        }
        r.level = bc->currentLevel;
        r.subLevel = bc->currentsubLevel;
        r.allowance = cannon->NumShoots;
        const double start = realTime();
        const engine::ObjectRef stageObject = &bc->gameObject();
        double noTargetSince = -1.0, blockedSince = -1.0;
        int idleTaps = 0;

        auto ended = [&]() -> bool {
            ButtonCanvas* b = stageOf(world());
            if (!b || !stageObject) {
                r.kind = SubLevelOutcome::Stalled;
                r.why = "the scene reloaded in the middle of the sub-level";
                return true;
            }
            r.score = ButtonCanvas::score;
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
            cannon = cannonOf(world());
            if (ButtonCanvas::initialized && cannon && !cannon->start_) {
                // Firing is held back: most likely a panel waits for an answer.
                if (blockedSince < 0.0) blockedSince = realTime();
                if (realTime() - blockedSince > 0.5 && dismissPanels()) blockedSince = -1.0;
                frame();
                continue;
            }
            blockedSince = -1.0;
            if (!(ButtonCanvas::initialized && cannon && cannon->NumShoots >= 1)) {
                frame();  // out of balls: the countdown runs, or a late block still falls
                continue;
            }
            // A shaking camera moves the aim under the finger: give it a moment to rest.
            if (!waitFor(2.0, [] {
                    auto* shake = platform::CameraShake::instance();
                    return !shake || shake->activeShakes() == 0;
                }))
                engine::log::info("autoplay: the camera keeps shaking; aiming anyway");
            if (ended()) continue;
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
                if (noTargetSince < 0.0) noTargetSince = gameTime();
                if (gameTime() - noTargetSince >= kNoTargetWait)
                    pixel = aimer_.fallbackPixel(world(), screen());
                if (!pixel) {
                    frame();
                    continue;
                }
            }
            int before = cannon->NumShoots;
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
            settle(ended);
        }
        if (r.why.empty()) r.why = "the game quit";
        engine::log::warn("autoplay: {}", r.why);
        r.kind = SubLevelOutcome::Stalled;
        r.obstaclesLeft = int(world().countWithTag("Obstacles"));
        r.score = ButtonCanvas::score;
        return r;
    }

    void print(const std::string& line) {
        if (out_)
            out_(line);
        else
            std::cout << line << std::endl;
    }

  private:
    // After a shot: until the balls have slowed and the blocks are still, within limits.
    template <class F>
    void settle(F& ended) {
        const double t0 = gameTime(), r0 = realTime();
        bool measured = false;
        while (alive()) {
            if (ended()) return;
            CannonController* cannon = cannonOf(world());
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

    bool still() {
        float lowest = std::numeric_limits<float>::infinity();
        for (GameObject* o : world().findAllWithTag("Obstacles")) {
            lowest = std::min(lowest, o->transform().position().y);
            if (auto* b = bodyOf(*o); b && !b->isKinematic() && glm::length(b->velocity()) > 0.25f)
                return false;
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

    engine::app::App& app_;
    Aimer aimer_;
    LineSink out_;
};

std::string describe(const SubLevelOutcome& r) {
    const char* what = r.kind == SubLevelOutcome::Cleared ? "cleared"
                       : r.kind == SubLevelOutcome::Lost  ? "lost"
                                                          : "stalled";
    return fmt::format("level {}, sub-level {}: {}, balls used {} of {}, obstacles left {}, score {}",
                       r.level, r.subLevel, what, r.balls, r.allowance, r.obstaclesLeft, r.score);
}

uint64_t botSeed(const engine::app::Options& o) {
    if (o.seed) return *o.seed;
    return (uint64_t(std::random_device{}()) << 32) ^ std::random_device{}();
}

}  // namespace

AutoplaySummary autoplay(engine::app::App& app, const AutoplayOptions& options, std::string& error) {
    AutoplaySummary s;
    if (options.levels < 1) {
        error = fmt::format("--levels needs a whole number of levels, 1 or more, not {}", options.levels);
        return s;
    }
    if (options.maxRetries < 0) {
        error = "the retries allowed cannot be negative";
        return s;
    }
    const uint64_t seed = botSeed(app.options());
    engine::log::info("autoplay: {} level(s), seed {}", options.levels, seed);
    Runner run(app, seed, options.out);
    std::string why;
    int retries = 0;
    bool ok = run.startFromMenu(why);
    while (ok && s.levelsCleared < options.levels) {
        ButtonCanvas* bc = stageOf(app.world());
        engine::ObjectRef prefab = bc ? bc->currentPrefab.get() : nullptr;
        SubLevelOutcome r = run.playSubLevel();
        run.print(describe(r));
        s.ballsUsed += r.balls;
        if (r.kind == SubLevelOutcome::Cleared) {
            ++s.subLevelsCleared;
            if (!r.levelWon) {
                ok = run.waitForNextSubLevel(prefab);
                if (!ok) why = "the next sub-level never started";
                continue;
            }
            ++s.levelsCleared;
            // On to the next level, after the last one too: that is what stores the progress.
            ok = run.nextLevel(why);
        } else if (r.kind == SubLevelOutcome::Lost) {
            ++s.subLevelsLost;
            if (retries >= options.maxRetries) break;
            ++retries;
            ok = run.retry(why);
        } else {
            why = r.why;
            ok = false;
        }
    }
    if (!ok) {
        s.stuck = true;
        if (!why.empty()) run.print("autoplay: stopped: " + why);
    }
    s.score = ButtonCanvas::score;
    s.storedLevelSet = app.stores().secure().getInt("LevelSet", 0);
    run.print(
        fmt::format("autoplay: levels cleared {} of {}, sub-levels cleared {}, lost {}, balls used {}, score "
                    "{}, stored LevelSet {}",
                    s.levelsCleared, options.levels, s.subLevelsCleared, s.subLevelsLost, s.ballsUsed,
                    s.score, s.storedLevelSet));
    return s;
}

int runAutoplay(engine::app::App& app, const AutoplayOptions& options) {
    std::string error;
    AutoplaySummary s = autoplay(app, options, error);
    if (!error.empty()) {
        engine::log::error("autoplay: {}", error);
        return 2;
    }
    return s.levelsCleared == options.levels ? 0 : 1;
}

// ---- The validator ------------------------------------------------------------------------------

namespace {

// A fresh app on the game scene in a data folder of its own, removed afterwards.
class ScratchApp {
  public:
    ScratchApp(const engine::app::Options& base, uint64_t seed) {
        static std::atomic<int> counter{0};
        dir_ = std::filesystem::temp_directory_path() /
               fmt::format("tumbrelix-validate-{}-{}", long(::getpid()), counter.fetch_add(1));
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        ButtonCanvas::resetStatics();
        CannonController::resetStatics();
        engine::app::Options o = base;
        o.headless = true;
        o.dataDir = dir_;
        o.seed = seed;
        o.script.clear();
        o.screenshot.clear();
        o.frames = -1;
        app_ = std::make_unique<engine::app::App>(o);
        app_->addWorldSetup([](World& w) {
            w.addSystem<engine::audio::Engine>(w, engine::audio::Engine::openBackend(false));
        });
        started_ = app_->start(base.scene.empty() ? "game" : base.scene) == 0;
    }
    ~ScratchApp() {
        app_.reset();
        ButtonCanvas::resetStatics();
        CannonController::resetStatics();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    ScratchApp(const ScratchApp&) = delete;
    ScratchApp& operator=(const ScratchApp&) = delete;

    bool started() const { return started_; }
    engine::app::App& app() { return *app_; }

  private:
    std::filesystem::path dir_;
    std::unique_ptr<engine::app::App> app_;
    bool started_ = false;
};

struct Entry {
    std::string name;
    bool boss = false;
};

struct RunResult {
    bool cleared = false;
    int balls = 0;
    int allowance = 0;
    std::string error;
};

RunResult runOnce(const engine::app::Options& base, const Entry& entry, uint64_t seed) {
    RunResult r;
    ScratchApp scratch(base, seed);
    if (!scratch.started()) {
        r.error = "the game scene does not load";
        return r;
    }
    auto& app = scratch.app();
    app.step();  // the scene's start-up
    ButtonCanvas* bc = stageOf(app.world());
    if (!bc) {
        r.error = "no object tagged \"ButtonCanvas\" with a ButtonCanvas";
        return r;
    }
    engine::Template t;
    try {
        t = engine::assets::loadTemplate(entry.name);
    } catch (const engine::LoadError& e) {
        r.error = e.what();
        return r;
    }
    // The stage on this one template: a boss as the fifth sub-level, a level as the first.
    if (entry.boss) {
        bc->bossPrefabs = {t};
        bc->currentsubLevel = 5;
    } else {
        bc->levelPrefabs = {t};
        bc->currentsubLevel = 1;
    }
    // No welcome bonus: its hundred balls would make every template look easy.
    app.stores().secure().setBool("FirstTimeBonus", false);
    bc->Play();
    CannonController* cannon = cannonOf(app.world());
    if (!cannon || !bc->currentPrefab) {
        r.error = "the stage did not build the template";
        return r;
    }
    // Exactly the template's allowance, whatever bonus balls the stage would add.
    auto* n = bc->currentPrefab->getComponent<NoOfBalls>();
    r.allowance = n ? n->noOfBalls : int(cannon->NumShoots);
    cannon->NumShoots = r.allowance;
    cannon->NumExtraShoots = 0;
    app.step();

    Runner run(app, seed, [](const std::string&) {});
    SubLevelOutcome o = run.playSubLevel();
    r.cleared = o.kind == SubLevelOutcome::Cleared;
    r.balls = o.balls;
    if (o.kind == SubLevelOutcome::Stalled) r.error = o.why;
    return r;
}

std::string shortName(const std::string& name) {
    size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace

std::vector<std::string> sceneTemplates(const engine::app::Options& base, std::string& error) {
    std::vector<std::string> names;
    ScratchApp scratch(base, 1);
    if (!scratch.started()) {
        error = fmt::format("the scene '{}' does not load (the log says why)",
                            base.scene.empty() ? "game" : base.scene);
        return names;
    }
    ButtonCanvas* bc = stageOf(scratch.app().world());
    if (!bc) {
        error = "the game scene has no object tagged \"ButtonCanvas\" with a ButtonCanvas";
        return names;
    }
    for (auto* list : {&bc->levelPrefabs, &bc->bossPrefabs})
        for (const auto& t : *list)
            if (t) names.push_back(t.name);
    return names;
}

std::vector<TemplateFigures> validateTemplates(const engine::app::Options& base,
                                               const ValidateOptions& options, std::string& error) {
    std::vector<TemplateFigures> out;
    if (options.runs < 1) {
        error = fmt::format("--runs needs a whole number of runs, 1 or more, not {}", options.runs);
        return out;
    }
    // Which of the scene's templates are bosses.
    std::vector<Entry> known;
    {
        ScratchApp scratch(base, options.seed);
        if (!scratch.started()) {
            error = fmt::format("the scene '{}' does not load (the log says why)",
                                base.scene.empty() ? "game" : base.scene);
            return out;
        }
        ButtonCanvas* bc = stageOf(scratch.app().world());
        if (!bc) {
            error = "the game scene has no object tagged \"ButtonCanvas\" with a ButtonCanvas";
            return out;
        }
        for (const auto& t : bc->levelPrefabs)
            if (t) known.push_back({t.name, false});
        for (const auto& t : bc->bossPrefabs)
            if (t) known.push_back({t.name, true});
    }
    std::vector<Entry> chosen;
    if (options.templates.empty()) {
        chosen = known;
    } else {
        for (const std::string& want : options.templates) {
            auto exact =
                std::find_if(known.begin(), known.end(), [&](const Entry& e) { return e.name == want; });
            if (exact != known.end()) {
                chosen.push_back(*exact);
                continue;
            }
            std::vector<Entry> bySuffix;
            for (const Entry& e : known)
                if (shortName(e.name) == want) bySuffix.push_back(e);
            if (bySuffix.size() == 1) {
                chosen.push_back(bySuffix.front());
                continue;
            }
            if (bySuffix.size() > 1) {
                error = fmt::format("the template name '{}' fits more than one template; give its folder too",
                                    want);
                return {};
            }
            try {
                engine::assets::loadTemplate(want);
            } catch (const engine::LoadError& e) {
                std::string list;
                for (const Entry& k : known) list += (list.empty() ? "" : ", ") + k.name;
                error = fmt::format("unknown template '{}' ({}); the game scene lists: {}", want, e.what(),
                                    list.empty() ? "none" : list);
                return {};
            }
            chosen.push_back({want, want.rfind("bosses/", 0) == 0});
        }
    }
    if (chosen.empty()) {
        error = "the game scene lists no templates to validate";
        return out;
    }

    for (const Entry& e : chosen) {
        TemplateFigures f;
        f.name = e.name;
        f.boss = e.boss;
        long ballsToClear = 0;
        std::string failure;
        for (int i = 0; i < options.runs; ++i) {
            RunResult r = runOnce(base, e, options.seed + uint64_t(i));
            if (!r.error.empty() && failure.empty()) failure = r.error;
            ++f.runs;
            f.allowance = std::max(f.allowance, r.allowance);
            if (r.cleared) {
                ++f.cleared;
                ballsToClear += r.balls;
                f.maxBalls = std::max(f.maxBalls, r.balls);
            }
        }
        if (f.cleared > 0) f.meanBalls = double(ballsToClear) / f.cleared;
        if (!failure.empty() && f.cleared == 0)
            f.note = "did not run: " + failure;
        else if (f.cleared == 0)
            f.note = "never cleared";
        else if (f.cleared == f.runs && f.maxBalls == 0)
            f.note = "clears itself without a shot";
        else if (f.cleared == f.runs && f.maxBalls <= 1 && f.allowance > 1)
            f.note = "trivial: one ball clears it every time";
        else if (!e.boss && f.cleared * 2 < f.runs)
            f.note = "hard: cleared in under half the runs";
        else if (f.cleared == f.runs && f.maxBalls * 2 <= f.allowance)
            f.note = "generous: never needed more than half the balls";
        out.push_back(f);
    }
    return out;
}

int runValidator(const engine::app::Options& base, const ValidateOptions& options) {
    engine::LogLevel was = engine::log::stderrLevel();
    engine::log::setStderrLevel(std::max(was, engine::LogLevel::Warning));
    std::string error;
    auto figures = validateTemplates(base, options, error);
    engine::log::setStderrLevel(was);
    if (!error.empty()) {
        engine::log::error("validate: {}", error);
        return 2;
    }
    LineSink print = options.out ? options.out : [](const std::string& s) { std::cout << s << std::endl; };
    size_t width = 8;
    for (const auto& f : figures) width = std::max(width, f.name.size());
    print(fmt::format("validate: {} runs per template, seeds {} to {}", options.runs, options.seed,
                      options.seed + uint64_t(options.runs) - 1));
    print(fmt::format("{:<{}}  {:<5}  {:>4}  {:>7}  {:>14}  {:>9}  {}", "template", width, "kind", "runs",
                      "cleared", "balls to clear", "allowance", "note"));
    for (const auto& f : figures) {
        std::string balls = f.cleared ? fmt::format("{:.1f} / {}", f.meanBalls, f.maxBalls) : "-";
        std::string line = fmt::format("{:<{}}  {:<5}  {:>4}  {:>6.0f}%  {:>14}  {:>9}  {}", f.name, width,
                                       f.boss ? "boss" : "level", f.runs, 100.0 * f.cleared / f.runs, balls,
                                       f.allowance, f.note);
        line.erase(line.find_last_not_of(' ') + 1);
        print(line);
    }
    return 0;
}

}  // namespace game::bot
