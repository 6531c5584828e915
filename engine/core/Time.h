// The frame clock: frame time, scaled game time and the fixed physics step.
#pragma once

#include <cstdint>

namespace engine {

struct Time {
    static constexpr float kFixedStep = 0.02f;

    float deltaTime = 0.f;          // this frame's step of scaled game time
    float unscaledDeltaTime = 0.f;  // this frame's step of real time
    double time = 0.0;              // scaled game clock
    double unscaledTime = 0.0;
    float timeScale = 1.f;  // 0 stops physics, delayed calls, routines and scaled time
    float fixedDeltaTime = kFixedStep;
    uint64_t frameCount = 0;
};

}  // namespace engine
