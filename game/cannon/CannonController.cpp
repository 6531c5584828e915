#include "game/cannon/CannonController.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "game/abilities/AbilityShot.h"
#include "game/cannon/LaunchDirection.h"
#include "game/shared/LocalizationHelper.h"
#include "platform/ads/RewardedVideo.h"
#include "platform/camera/CameraShake.h"
#include "platform/localization/Localization.h"
#include "platform/rating/RatePrompt.h"

#include <fmt/format.h>
#include "engine/storage/ObscuredCodec.h"
#include "engine/storage/Stores.h"
#include "game/shared/CounterRanges.h"
#include "game/shared/StoredKeys.h"

namespace game {

using engine::storage::stores;

engine::Ref<engine::ui::GraphicRaycaster> CannonController::_Caster;

TUMBRELIX_DESCRIBE(CannonController) {
    t.field("CurrentCannonType", &CannonController::CurrentCannonType);
    t.field("cannonBall", &CannonController::cannonBall);
    t.field("cannonShoot", &CannonController::cannonShoot);
    t.field("cannonBalls", &CannonController::cannonBalls);
    t.field("cannonShoots", &CannonController::cannonShoots);
    t.field("Missle", &CannonController::Missle);
    t.field("MissleShoot", &CannonController::MissleShoot);
    t.field("effect", &CannonController::effect);
    t.field("boom", &CannonController::boom);
    t.field("boomPostion", &CannonController::boomPostion);
    t.field("boomButton", &CannonController::boomButton);
    t.field("NumShoots", &CannonController::NumShoots);
    t.field("NumExtraShoots", &CannonController::NumExtraShoots);
    t.field("spawnPoint", &CannonController::spawnPoint);
    t.field("extraSpawnPoint", &CannonController::extraSpawnPoint);
    t.field("force", &CannonController::force);
    t.field("currentAbility", &CannonController::currentAbility);
    t.field("distance", &CannonController::distance);
    t.field("start", &CannonController::start_);
    t.field("outOfAmmo", &CannonController::outOfAmmo);
    t.field("missleShoot", &CannonController::missleShoot);
    t.field("shoot", &CannonController::shoot);
    t.field("cannons", &CannonController::cannons);
    t.field("tmpNoOfBallsText", &CannonController::tmpNoOfBallsText);
    t.field("tmpExtraBallText", &CannonController::tmpExtraBallText);
    t.method("BallsReduce", &CannonController::BallsReduce);
    t.method("AddBalls", &CannonController::AddBalls);
    t.method("AddExtraBalls", &CannonController::AddExtraBalls);
    t.method("UpdateCannon", &CannonController::UpdateCannon);
    t.method("HitBoom", &CannonController::HitBoom);
}

void CannonController::GetCaster() {
    _Caster = {};
    auto* w = engine::World::currentOrNull();
    if (!w) return;
    if (auto* canvas = w->findWithTag("ButtonCanvas"))
        if (auto* hud = canvas->transform().find("HUD"))
            _Caster = hud->gameObject().getComponent<engine::ui::GraphicRaycaster>();
}

void CannonController::start() {
    aS = gameObject().getComponent<engine::audio::AudioSource>();
    GetCaster();
    UpdateCannon();
    refreshBombButton();
}

void CannonController::BallsReduce() {
    NumShoots -= 1;
    if (NumExtraShoots >= 1) NumExtraShoots -= 1;
}

void CannonController::AddBalls(int add) {
    NumShoots = engine::saturatingAdd(NumShoots, add);
}

void CannonController::AddExtraBalls(int add) {
    NumExtraShoots = engine::saturatingAdd(NumExtraShoots, add);
}

void CannonController::UpdateCannon() {
    for (auto& c : cannons)
        if (c) c->setActive(false);
    auto& secure = stores().secure();
    // Entry 0 of the models is never shown, so the numbers run from 1 to the last entry. A number past
    // them (a save from a build with more cannons, or changed by hand) would leave a cannon that shows
    // nothing and never fires: it is repaired like one of 0 or less.
    const int count = cannons.empty() ? 0 : int(cannons.size()) - 1;
    const bool stored = secure.hasKey(keys::SelectedCannon);
    const int chosen = secure.getInt(keys::SelectedCannon, 0);
    if (!stored || chosen <= 0 || (count > 0 && chosen > count)) {
        if (stored)
            engine::log::warn(
                "CannonController: the stored 'SelectedCannon' {} is not a cannon (1 to {}); "
                "cannon 1 is chosen",
                chosen, count);
        secure.setInt(keys::SelectedCannon, 1);
    }
    int n = secure.getInt(keys::SelectedCannon, 1);
    if (n < 0 || size_t(n) >= cannons.size() || !cannons[size_t(n)]) {
        engine::log::error("CannonController: no cannon model {} in 'cannons' ({} entries)", n,
                           cannons.size());
        return;
    }
    cannons[size_t(n)]->setActive(true);
}

namespace {

template <class T>
const T* entry(const std::vector<T>& list, int n, const char* what) {
    if (n < 1 || size_t(n) > list.size()) {
        engine::log::error("CannonController: no entry {} in '{}' ({} entries)", n - 1, what, list.size());
        return nullptr;
    }
    return &list[size_t(n - 1)];
}

}  // namespace

int CannonController::selected() const {
    return stores().secure().getInt(keys::SelectedCannon, 1);
}

void CannonController::MouseInput() {
    auto& in = engine::input::current();
    // A rewarded video covers the screen and takes every tap; its overlay is not on the HUD.
    const auto* ads = world().system<platform::RewardedVideo>();
    bool pressed = in.pointerDown() && !(ads && ads->isShowing());
    if (pressed && NumShoots <= 0 && start_) {
        if (aS) {
            aS->clip = outOfAmmo;
            aS->play();
        }
    }
    if (pressed && NumShoots >= 1 && start_) {
        engine::Vec2 at = in.pointerPosition();
        engine::log::debug("Caster: {}", _Caster ? _Caster->gameObject().name() : std::string("none"));
        // A press on the heads-up display, or in the strip along the bottom, is not a shot.
        if (_Caster && !_Caster->raycast(at).empty()) return;
        if (at.y < 120.f) return;
        // A press on any other interface button, or on a notice over the game (the clock warning
        // can open in play), is the interface's alone.
        if (engine::ui::buttonAt(at)) return;
        if (auto* canvas = world().findWithTag("ButtonCanvas"))
            if (auto* all = canvas->getComponent<engine::ui::GraphicRaycaster>();
                all && !all->raycast(at).empty())
                return;
        // The rating prompt is a modal dialog: a tap on it is never a shot.
        if (auto* rate = platform::RatePrompt::instance(); rate && rate->showing()) return;
        fire(at);
    }
    TextUpdate();
}

namespace {
// The sphere about the object's position that holds its colliders.
BodyExtent extentOf(const engine::GameObject& o) {
    BodyExtent e{o.transform().position(), 0.f};
    for (const auto* c : o.getComponentsInChildren<engine::physics::Collider>()) {
        const engine::physics::ColliderBounds b = c->worldBounds();
        const float half = std::max({b.halfExtents.x, b.halfExtents.y, b.halfExtents.z});
        e.radius = std::max(e.radius, glm::length(b.center - e.centre) + half);
    }
    return e;
}

// The boomerang volume throws a ball back along this, however the ball has rolled since.
void recordLaunch(engine::physics::RigidBody& ball, const engine::Vec3& forward) {
    auto* d = ball.gameObject().getComponent<LaunchDirection>();
    if (!d) d = &ball.gameObject().addComponent<LaunchDirection>();
    d->direction = forward;
}
}  // namespace

void CannonController::fire(engine::Vec2 pointer) {
    if (auto* anim = gameObject().getComponentInChildren<engine::render::Animator>()) anim->play("Recoil");
    engine::render::Camera* cam = engine::render::Camera::main();
    if (!cam) {
        engine::log::error("CannonController: no camera tagged \"MainCamera\" to aim with");
        return;
    }
    engine::Vec3 aim = cam->screenToWorldPoint(engine::Vec3(pointer.x, pointer.y, float(int(distance))));

    if (auto* muzzle = entry(cannonShoots, selected(), "cannonShoots"); muzzle && *muzzle)
        world().instantiate(*muzzle);

    const engine::Template* ball = entry(cannonBalls, selected(), "cannonBalls");
    if (!ball || !*ball || !spawnPoint) {
        engine::log::error("CannonController: cannot fire without a ball template and a spawn point");
        return;
    }
    const engine::Quat identity(1.f, 0.f, 0.f, 0.f);
    // A copy of the template at `at`, facing `target`, its body (if any) turned with it.
    auto spawn = [&](const engine::Template& projectile, const engine::Vec3& at,
                     const engine::Vec3& target) -> engine::GameObject& {
        auto& copy = world().instantiate(projectile, at, identity);
        copy.transform().lookAt(target);
        if (auto* body = copy.getComponent<engine::physics::RigidBody>())
            body->setRotation(copy.transform().rotation());
        return copy;
    };
    auto noBody = [&] {
        engine::log::error("CannonController: the ball template '{}' has no RigidBody", ball->name);
    };
    const float strength = float(int(force)) * 1000.f;
    const engine::Vec3 muzzle = spawnPoint->transform().position();
    // What this press fires: the armed ability's projectiles, or the plain ball alone. A plain ball
    // faces the aim point itself and is pushed along its own forward; a row of projectiles flies
    // parallel to the aim.
    const AbilityRef armed = currentAbility.takeShot();
    rb = nullptr;
    std::vector<BodyExtent> row;
    engine::Vec3 along = glm::normalize(aim - muzzle);
    for (const ProjectileSpawn& s : planShot(armed.get(), *ball, muzzle, aim - muzzle, strength)) {
        if (!s.projectile) continue;
        engine::GameObject& copy = spawn(s.projectile, s.position, armed ? s.position + s.direction : aim);
        row.push_back(extentOf(copy));
        auto* body = copy.getComponent<engine::physics::RigidBody>();
        if (!body) {
            if (!armed) noBody();
            continue;
        }
        const engine::Vec3 direction = armed ? s.direction : body->transform().forward();
        recordLaunch(*body, direction);
        body->addForce(direction * s.force, engine::physics::ForceMode::Force);
        if (!rb) {
            rb = body;
            if (!armed) along = direction;
        }
    }
    // A double shot's extra ball flies parallel to the shot, with the plain ball's push. Beside an
    // ability's row its spawn point may lie among the projectiles (a spread's outer ball, a ball
    // beside it): it moves out, so no two balls start inside one another.
    if (NumExtraShoots >= 1) rb1 = nullptr;
    if (NumExtraShoots >= 1 && extraSpawnPoint) {
        engine::GameObject& copy = spawn(*ball, extraSpawnPoint->transform().position(), aim);
        rb1 = copy.getComponent<engine::physics::RigidBody>();
        if (!armed && rb) engine::log::debug("----{}", rb->gameObject().name());
        if (auto* extra = rb1.get()) {
            if (armed) {
                const BodyExtent own = extentOf(copy);
                const engine::Vec3 at = extraBallStart(row, muzzle, aim - muzzle, own.centre, own.radius);
                copy.transform().setPosition(at);
                extra->setPosition(at);
            }
            recordLaunch(*extra, along);
            extra->addForce(along * strength, engine::physics::ForceMode::Force);
        } else {
            noBody();
        }
    }
    if (auto* clip = entry(shoot, selected(), "shoot"); clip && aS) {
        aS->clip = *clip;
        aS->play();
    }
    BallsReduce();
    if (auto* shake = platform::CameraShake::instance()) shake->shakeOnce(1.5f, 1.5f, 0.f, 0.5f);
}

void CannonController::TextUpdate() {
    if (tmpNoOfBallsText) {
        tmpNoOfBallsText->gameObject().setActive(start_);
        tmpNoOfBallsText->text = NumShoots >= 1 ? fmt::format("x {}", int(NumShoots))
                                                : platform::Localization::instance().translate("NO BALLS");
    }
    if (tmpExtraBallText) {
        if (NumExtraShoots >= 1) {
            tmpExtraBallText->gameObject().setActive(true);
            tmpExtraBallText->text = LocalizationHelper::LocalizeParameterizedString(
                "Extra Balls", "balls", std::to_string(int(NumExtraShoots)));
        } else {
            tmpExtraBallText->gameObject().setActive(false);
        }
    }
}

// ---- The bomb -----------------------------------------------------------------------------------

void CannonController::HitBoom() {
    if (boom && boomPostion) {
        auto& copy = world().instantiate(boom, boomPostion->transform().position(),
                                         boomPostion->transform().rotation());
        world().destroy(copy, 2.5f);
    } else {
        engine::log::error("CannonController: the bomb needs 'boom' and 'boomPostion'");
    }
    auto& secure = stores().secure();
    secure.setInt(keys::IAPBomb, counters::kCount.add(secure.getInt(keys::IAPBomb, 0, counters::kCount), -1));
    engine::log::debug("{}Bomb", secure.getInt(keys::IAPBomb, 0));
    refreshBombButton();
    startRoutine(HitBoomDelay());
}

void CannonController::refreshBombButton() {
    if (boomButton)
        boomButton->interactable = stores().secure().getInt(keys::IAPBomb, 0, counters::kCount) > 0;
}

engine::Routine CannonController::HitBoomDelay() {
    co_await engine::waitSeconds(2.0);
    std::vector<engine::GameObject*> found = world().findAllWithTag("Obstacles");
    int n = int(found.size());
    engine::log::debug("{}Lenght", n);
    engine::input::current().vibrate();
    // Four blast effects on obstacles other than the first. With fewer than two obstacles there
    // is none to draw, so the effects are left out; the pushes below still happen.
    if (effect && n >= 2) {
        for (int i = 0; i < 4; ++i) {
            int k = engine::random::range(1, n);
            world().instantiate(effect, found[size_t(k)]->transform().position(),
                                engine::Quat(1.f, 0.f, 0.f, 0.f));
        }
    }
    auto draw = [](int lo, int hi) { return float(engine::random::range(lo, hi + 1)); };
    for (auto* o : found) {
        if (world().resolve(o->handle()) != o) continue;
        auto* body = o->getComponent<engine::physics::RigidBody>();
        if (!body) continue;
        const engine::Vec3 fwd = o->transform().forward(), right = o->transform().right();
        struct Push {
            engine::Vec3 centre;
            int radiusLo, radiusHi;
        };
        for (const Push& p :
             {Push{fwd, 20, 49}, Push{-right, 30, 79}, Push{right, 20, 49}, Push{-fwd, 30, 79}}) {
            float strength = draw(50, 99);
            float radius = draw(p.radiusLo, p.radiusHi);
            float up = draw(2, 4);
            body->addExplosionForce(strength, p.centre, radius, up, engine::physics::ForceMode::Impulse);
        }
    }
}

}  // namespace game
