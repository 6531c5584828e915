/*
 * Each frame recomputes the swing target from the start position, radius and axis, then moves the
 * model by one step of the chosen movement. The linear step works from the world's running time,
 * the circular one from the frame's time. Start must run first, since it fills in the model handle
 * and the start position. A collision only turns on gravity for this object's own body; the
 * stepping goes on.
 */
#include "game/obstacles/FlyingObstacles.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/RigidBody.h"
#include "engine/storage/ObscuredCodec.h"

TUMBRELIX_ENUM_NAMES(game::MovementType, {game::MovementType::Linear, "Linear"},
                     {game::MovementType::Circular, "Circular"})
TUMBRELIX_ENUM_NAMES(game::MovementAxis, {game::MovementAxis::X, "X"}, {game::MovementAxis::Y, "Y"},
                     {game::MovementAxis::Z, "Z"})

namespace game {

using engine::Vec3;

TUMBRELIX_DESCRIBE(FlyingObstacles) {
    t.field("Model", &FlyingObstacles::Model);
    t.field("_MovementType", &FlyingObstacles::_MovementType);
    t.field("_MovementAxis", &FlyingObstacles::_MovementAxis);
    t.field("Radius", &FlyingObstacles::Radius);
    t.field("MovementSpeed", &FlyingObstacles::MovementSpeed);
}

void FlyingObstacles::updateAxis() {
    switch (_MovementAxis) {
        case MovementAxis::X:
            normalizedAxis_ = Vec3(1.f, 0.f, 0.f);
            break;
        case MovementAxis::Y:
            normalizedAxis_ = Vec3(0.f, 1.f, 0.f);
            break;
        case MovementAxis::Z:
            normalizedAxis_ = Vec3(0.f, 0.f, 1.f);
            break;
    }
}

void FlyingObstacles::start() {
    if (!Model) Model = &gameObject();
    startPos_ = Model->transform().localPosition();
    updateAxis();
    modelTrans_ = Model;
    // Needs updateAxis to have run: with the initial zero axis the target would be just the start
    // position.
    targetPos_ = startPos_ + float(Radius) * normalizedAxis_;
}

void FlyingObstacles::update() {
    // The target still uses last frame's axis: a changed axis shows one frame late.
    targetPos_ = startPos_ + float(Radius) * normalizedAxis_;
    updateAxis();
    if (_MovementType == MovementType::Circular)
        circularStep();
    else if (_MovementType == MovementType::Linear)
        linearStep();
}

void FlyingObstacles::linearStep() {
    engine::GameObject* model = modelTrans_.get();
    if (!model) return;
    // With speed 1 and a target of (4, 0, 0), time 0.25 gives p = 0.25 and a swing of -2 in x;
    // time 1 gives +4, and time 2 is back at -4.
    const float p = engine::pingPong(float(world().time().time) * float(MovementSpeed), 1.f);
    const Vec3 swing = targetPos_ * (2.f * p - 1.f);  // from -target to +target through the origin
    engine::Transform& t = model->transform();
    // The first step has no earlier swing to compare with, so it places the model outright.
    t.setLocalPosition(lastSwing_ ? t.localPosition() + (swing - *lastSwing_) : swing);
    lastSwing_ = swing;
}

void FlyingObstacles::circularStep() {
    engine::GameObject* model = modelTrans_.get();
    if (!model) return;
    model->transform().rotateAround(Vec3(float(Radius), 0.f, 0.f), Vec3(0.f, 0.f, 1.f),
                                    float(MovementSpeed) * world().time().deltaTime);
}

void FlyingObstacles::onCollisionEnter(const engine::Collision&) {
    if (auto* body = gameObject().getComponent<engine::physics::RigidBody>()) body->setUseGravity(true);
}

}  // namespace game
