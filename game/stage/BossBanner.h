// The boss stage's banner: it enters large over the lower part of the screen, where the cannon is
// and no structure stands, then settles as a small badge in the top-right corner, below the pause
// button, so the boss structure stays in full view for the rest of the sub-level. It starts again
// each time its object is switched on.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

namespace game {

class BossBanner : public engine::Component {
    TUMBRELIX_COMPONENT(BossBanner)
  public:
    float popDuration = 0.2f;     // seconds the entrance takes to grow to its full size
    float holdDuration = 1.4f;    // seconds it stays in the middle
    float settleDuration = 0.5f;  // seconds to travel to the corner
    // Where the banner is shown, by the anchor point it sits at in its parent, its offset from it
    // (canvas units, the banner's centre), its size and its text size.
    engine::Vec2 entranceAnchor{0.5f, 0.4f};
    engine::Vec2 entrancePosition{0.f, 0.f};
    engine::Vec2 entranceSize{760.f, 190.f};
    float entranceFontSize = 68.f;
    engine::Vec2 badgeAnchor{1.f, 1.f};
    engine::Vec2 badgePosition{-206.f, -226.f};
    engine::Vec2 badgeSize{340.f, 90.f};
    float badgeFontSize = 34.f;

    void onEnable() override;
    void update() override;

    // True once it has reached the corner.
    bool settled() const { return elapsed_ >= popDuration + holdDuration + settleDuration; }

  private:
    void place();
    float elapsed_ = 0.f;
    bool havePadding_ = false;
    engine::Vec2 entrancePadding_{0.f};  // the text's padding as authored, for the entrance size
};

}  // namespace game
