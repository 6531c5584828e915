// A removal zone, as a trigger volume or a solid surface. An obstacle that arrives scores a point
// and stops counting at once; obstacles and balls that arrive shrink away and are removed
// `waitBeforeDestroy` seconds later.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"
#include "engine/core/Routine.h"

namespace game {

class Shrink : public engine::Component {
    TUMBRELIX_COMPONENT(Shrink)
  public:
    std::vector<engine::ObjectRef> objects;  // shrinking here, in arrival order
    float waitBeforeDestroy = 3.f;
    float durationToShrink = 2.f;  // the share of the remaining scale removed per second

    void start() override;
    void update() override;
    void onTriggerEnter(engine::physics::Collider& other) override;
    void onCollisionEnter(const engine::Collision& c) override;

    // Scale S becomes S * (1 - t), t = dt * rate clamped to [0, 1].
    static void shrinkStep(engine::GameObject& o, float dt, float rate);

  private:
    void arrive(engine::GameObject& tagged, engine::GameObject& body);
    engine::Routine removeLater(engine::ObjectRef o);
    // The stage controller's object: a point is scored by calling its AddScore by name.
    engine::ObjectRef stage_;
};

}  // namespace game
