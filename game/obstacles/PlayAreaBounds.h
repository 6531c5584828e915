// The last net under the removal zones: every ball, block and barrel that has left the play area
// (a box in world space, well beyond the zones) is taken out, so nothing flies on for ever. A block
// that must be cleared is treated as a removal zone treats it: it scores its point and goes; it
// leaves at once rather than shrinking, since nobody can see it out there.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

namespace game {

class PlayAreaBounds : public engine::Component {
    TUMBRELIX_COMPONENT(PlayAreaBounds)
  public:
    engine::Vec3 min{-100.f, -40.f, -200.f};  // world space
    engine::Vec3 max{100.f, 250.f, 100.f};

    void start() override;
    void update() override;

    bool contains(const engine::Vec3& p) const;

  private:
    engine::ObjectRef stage_;  // the stage controller's object, whose AddScore is called by name
    std::vector<engine::GameObject*> leaving_;  // this frame's, kept to spare an allocation
};

}  // namespace game
