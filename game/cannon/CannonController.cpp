#include "game/cannon/CannonController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/storage/ObscuredCodec.h"
#include "engine/storage/Stores.h"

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
}

void CannonController::start() {
    aS = gameObject().getComponent<engine::audio::AudioSource>();
    if (auto* canvas = world().findWithTag("ButtonCanvas"))
        if (auto* hud = canvas->transform().find("HUD"))
            _Caster = hud->gameObject().getComponent<engine::ui::GraphicRaycaster>();
    UpdateCannon();
    if (boomButton) boomButton->interactable = stores().secure().getInt("IAPBomb", 0) > 0;
}

void CannonController::BallsReduce() {
    NumShoots -= 1;
    if (NumExtraShoots >= 1) NumExtraShoots -= 1;
}

void CannonController::AddBalls(int add) { NumShoots += add; }

void CannonController::AddExtraBalls(int add) { NumExtraShoots += add; }

void CannonController::UpdateCannon() {
    for (auto& c : cannons)
        if (c) c->setActive(false);
    auto& secure = stores().secure();
    if (!secure.hasKey("SelectedCannon") || secure.getInt("SelectedCannon", 0) <= 0) secure.setInt("SelectedCannon", 1);
    int n = secure.getInt("SelectedCannon", 1);
    if (n < 0 || size_t(n) >= cannons.size() || !cannons[size_t(n)]) {
        engine::log::error("CannonController: no cannon model {} in 'cannons' ({} entries)", n, cannons.size());
        return;
    }
    cannons[size_t(n)]->setActive(true);
}

}  // namespace game
