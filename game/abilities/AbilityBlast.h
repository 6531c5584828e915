// On an exploding projectile: where it first lands (anything but another cannon ball) it blasts
// the obstacles around it outwards with the physics explosion force, shows its effect and is gone.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"

namespace game {

class AbilityBlast : public engine::Component {
    TUMBRELIX_COMPONENT(AbilityBlast)
  public:
    float force = 40.f;       // impulse at the centre, falling to nothing at `radius`
    float radius = 4.f;       // metres
    float upwards = 1.f;      // the blast's centre is taken this far below the landing point
    engine::Template effect;  // shown where it lands; may be empty

    void onCollisionEnter(const engine::Collision& c) override;
    // Blasts at the projectile's position now (what a landing does).
    void explode();
    bool exploded() const { return exploded_; }

  private:
    bool exploded_ = false;
};

}  // namespace game
