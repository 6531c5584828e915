// A trigger volume that throws back a body named "Boomerang" the way it came.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

namespace game {

class Boomerang : public engine::Component {
    TUMBRELIX_COMPONENT(Boomerang)
  public:
    void onTriggerEnter(engine::physics::Collider& other) override;
};

}  // namespace game
