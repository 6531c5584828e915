// An exploding barrel: a ball that hits it bursts it into pieces that fly apart, and its blast
// pushes the blocks and barrels near it away, as the bomb's pushes every block. The barrel itself
// is gone; what burns on (its first child, the flash and sound) is let go by the ball's hit.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"

namespace game {

class Barrel : public engine::Component {
    TUMBRELIX_COMPONENT(Barrel)
  public:
    engine::Template piece;
    int noOfPieces = 10;
    float pieceSpeed = 7.f;      // m/s
    float blastRadius = 5.f;     // m; nothing farther is pushed
    float blastImpulse = 9.f;    // N s at the barrel's centre, falling to nothing at the radius
    float upwardModifier = 1.f;  // m below the centre the push seems to come from: it lifts a little

    // Bursts the barrel once: the pieces, the push, and the barrel's removal at the frame's end.
    void Burst();
    bool burst() const { return burst_; }

  private:
    bool burst_ = false;
};

}  // namespace game
