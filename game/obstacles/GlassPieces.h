// Breakable glass: a ball that touches it breaks it into `noOfPieces` half-size pieces at the
// ball's position. It scores nothing; anything but a ball leaves it whole.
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

    void onCollisionEnter(const engine::Collision& c) override;
    bool broken() const { return hit; }

  private:
    bool hit = false;
};

}  // namespace game
