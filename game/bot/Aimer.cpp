#include "game/bot/Aimer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/storage/Stores.h"
#include "engine/ui/Automation.h"
#include "engine/ui/Raycaster.h"
#include "game/bot/StageLookup.h"
#include "game/cannon/CannonController.h"
#include "game/obstacles/GlassPieces.h"
#include "game/obstacles/Shrink.h"
#include "game/shared/StoredKeys.h"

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

uint64_t key(engine::Handle h) {
    return (uint64_t(h.index) << 32) | h.generation;
}

// The heads-up display's raycaster, found the way the cannon finds it.
ui::GraphicRaycaster* hudCaster(World& w) {
    if (auto* c = CannonController::_Caster.get()) return c;
    if (GameObject* canvas = w.findWithTag("ButtonCanvas"))
        if (engine::Transform* hud = canvas->transform().find("HUD"))
            return hud->gameObject().getComponent<ui::GraphicRaycaster>();
    return nullptr;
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
    physics::ColliderBounds b = c->worldBounds();
    s.centre = b.center;
    s.half = b.halfExtents;
    // A flat cylinder is aimed at as if at least as tall as it is wide.
    if (dynamic_cast<const physics::CylinderCollider*>(c)) s.half.y = std::max(s.half.y, s.half.x);
    return s;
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
    int n = engine::storage::stores().secure().getInt(keys::SelectedCannon, 1);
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

}  // namespace

bool pressFires(World& world, Vec2 pixel, Vec2 screen) {
    if (!std::isfinite(pixel.x) || !std::isfinite(pixel.y)) return false;
    if (pixel.x < kScreenMargin || pixel.x > screen.x - kScreenMargin) return false;
    if (pixel.y < kBottomStrip + kScreenMargin || pixel.y > screen.y - kScreenMargin) return false;
    if (auto* hud = hudCaster(world); hud && !hud->raycast(pixel).empty()) return false;
    return ui::buttonAt(pixel) == nullptr;
}

Aimer::Aimer(uint64_t seed, const Profile& profile)
    : rng_(seed),
      whim_(seed ^ 0x9e3779b97f4a7c15ull),
      poorChoice_(profile.poorChoice),
      leadShare_(profile.leadShare) {}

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
    std::vector<ShotChoice> all;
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
                lead = it->second.velocity * leadShare_;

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
        all.push_back(c.shot);
        if (!best || c.tier > best->tier || (c.tier == best->tier && c.shot.merit > best->shot.merit))
            best = c;
    }
    if (!best) return std::nullopt;
    // A person's eye falls on some block or other: not the best one, nor even one in plain view.
    if (poorChoice_ > 0.f && all.size() > 1 &&
        std::uniform_real_distribution<float>(0.f, 1.f)(whim_) < poorChoice_)
        return all[std::uniform_int_distribution<size_t>(0, all.size() - 1)(whim_)];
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

}  // namespace game::bot
