// The player's cannon (on the object tagged "Player"): its ammunition, the selected model, and the
// references that firing and the bomb use.
#pragma once

#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/physics/RigidBody.h"
#include "engine/storage/Obscured.h"
#include "engine/ui/Button.h"
#include "engine/ui/Raycaster.h"
#include "engine/ui/Text.h"
#include "game/abilities/ArmedAbility.h"

namespace game {

class CannonController : public engine::Component {
    TUMBRELIX_COMPONENT(CannonController)
  public:
    int CurrentCannonType = 1;
    engine::Template cannonBall;
    engine::Template cannonShoot;
    std::vector<engine::Template> cannonBalls;   // entry n - 1 for cannon n
    std::vector<engine::Template> cannonShoots;  // entry n - 1 for cannon n
    engine::Template Missle;
    engine::Template MissleShoot;
    engine::Template effect;
    engine::Template boom;
    engine::ObjectRef boomPostion;
    engine::Ref<engine::ui::Button> boomButton;
    engine::storage::ObscuredInt NumShoots = 5;
    engine::storage::ObscuredInt NumExtraShoots = 0;
    engine::ObjectRef spawnPoint;
    engine::ObjectRef extraSpawnPoint;
    engine::storage::ObscuredInt force = 0;
    engine::storage::ObscuredInt distance = 25;
    bool start_ = false;  // "start" in data: firing allowed
    engine::audio::ClipRef outOfAmmo;
    engine::audio::ClipRef missleShoot;
    std::vector<engine::audio::ClipRef> shoot;  // entry n - 1 for cannon n
    std::vector<engine::ObjectRef> cannons;     // entry n for cannon n; entry 0 is never shown
    engine::Ref<engine::ui::Text> tmpNoOfBallsText;
    engine::Ref<engine::ui::Text> tmpExtraBallText;
    // The ability a ball picked up from an obstacle: the next presses fire with it.
    ArmedAbility currentAbility;

    void start() override;
    void update() override { MouseInput(); }

    // The frame's input step: the out-of-ammo press, the firing press, the ball labels.
    void MouseInput();
    void TextUpdate();
    static void GetCaster();
    // The bomb: drops the bomb object and blasts every obstacle two seconds later.
    void HitBoom();
    engine::Routine HitBoomDelay();
    // The bomb button is enabled while the stored bomb balance is above 0; whatever changes the
    // balance during play calls this, so a bomb given then can be used at once.
    void refreshBombButton();

    void BallsReduce();
    void AddBalls(int add);
    void AddExtraBalls(int add);
    void UpdateCannon();

    // The heads-up display's raycaster, found once before the first frame.
    static engine::Ref<engine::ui::GraphicRaycaster> _Caster;
    static void resetStatics() { _Caster = {}; }

    engine::physics::RigidBody* lastBall() const { return rb.get(); }
    engine::physics::RigidBody* lastExtraBall() const { return rb1.get(); }

  private:
    // The stored cannon number, read afresh for every index a shot takes.
    int selected() const;
    void fire(engine::Vec2 pointer);
    engine::Ref<engine::physics::RigidBody> rb;
    engine::Ref<engine::physics::RigidBody> rb1;
    engine::Ref<engine::audio::AudioSource> aS;
};

}  // namespace game
