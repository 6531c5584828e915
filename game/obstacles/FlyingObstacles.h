// A hovering obstacle: swings its model back and forth along an axis through the parent's origin,
// or turns it about a line parallel to the world's z axis, and lets its own body fall (gravity on)
// the first time anything touches it.
#pragma once

#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/storage/Obscured.h"

namespace game {

enum class MovementType { Linear = 0, Circular = 1 };
enum class MovementAxis { X = 0, Y = 1, Z = 2 };

class FlyingObstacles : public engine::Component {
    TUMBRELIX_COMPONENT(FlyingObstacles)
  public:
    engine::ObjectRef Model;  // unset: this object
    MovementType _MovementType = MovementType::Linear;
    MovementAxis _MovementAxis = MovementAxis::X;
    engine::storage::ObscuredFloat Radius = 0.f;  // linear: reach along the axis; circular: x of the line
    engine::storage::ObscuredFloat MovementSpeed =
        0.f;  // linear: swings per two seconds; circular: degrees/s

    void start() override;
    void update() override;
    void onCollisionEnter(const engine::Collision& c) override;

    // What the last frames worked out, for tests and tools.
    const engine::Vec3& targetPosition() const { return targetPos_; }
    const engine::Vec3& axis() const { return normalizedAxis_; }

  private:
    void updateAxis();
    void linearStep();
    void circularStep();

    engine::ObjectRef modelTrans_;
    engine::Vec3 startPos_{0.f};
    engine::Vec3 normalizedAxis_{0.f};
    engine::Vec3 targetPos_{0.f};
    // Where the last linear step put the model: later steps move it by the change from there, so a
    // body that falls once hit keeps falling instead of being pinned to its swing.
    std::optional<engine::Vec3> lastSwing_;
};

}  // namespace game
