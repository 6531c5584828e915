// A thrower: each press of "Fire1" (the same press that fires the cannon) launches a copy of
// `objthrown` from where the thrower stands, up and to the right.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"

namespace game {

class Flying_Obj_Move : public engine::Component {
    TUMBRELIX_COMPONENT(Flying_Obj_Move)
  public:
    engine::Template objthrown;

    void update() override;
};

}  // namespace game
