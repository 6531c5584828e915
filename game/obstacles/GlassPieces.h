// Breakable glass: a ball that touches it breaks it into `noOfPieces` half-size pieces at the
// ball's position. It scores nothing; anything but a ball leaves it whole.
//
// With a scatter speed the pieces burst out in three dimensions: they start spread over the pane
// around the ball's point, turned every way, and fly outward with a spin, taking along some of the
// ball's own speed. At 0 they all appear at the ball's point and move only as their template says.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"

namespace game {

class GlassPieces : public engine::Component {
    TUMBRELIX_COMPONENT(GlassPieces)
  public:
    int noOfPieces = 10;
    engine::Template piece;
    float scatterSpeed = 0.f;  // m/s outward
    float carry = 0.25f;       // the share of the ball's velocity the pieces take along

    void onCollisionEnter(const engine::Collision& c) override;
    bool broken() const { return hit; }

  private:
    bool hit = false;
};

}  // namespace game
