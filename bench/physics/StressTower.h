// The physics stress workload: a tower of unit cubes on a ground slab, shot at by ten balls.
//
// N cubes (side 1, mass 1) stand in layers on a square base of round(cbrt(N)) cubes a side, stacked
// without gaps, the last layer partly filled, on a static 100 x 1 x 100 ground box whose top is at
// y = 0. Ten balls (radius 0.5, mass 5) are fired at 30 units/s from 20 units away (along +Z) at the
// tower's centre, one every 0.1 s of game time during the first second. F frames of 1/60 s run
// through World::frame with physics at its fixed 0.02 s step and nothing drawn.
#pragma once

#include <vector>

#include "engine/core/Math.h"

namespace bench {

struct StressResult {
    double medianMs, p95Ms;  // wall time per frame
    double physicsShare;     // share of the frames' time spent in the physics step (0..1)
    long peakRssKb;          // the process's peak resident memory so far (getrusage)
};

// The workload through the engine: objects, components, World::frame. Throws std::invalid_argument
// unless 1 <= boxes <= 100000 and 1 <= frames <= 1000000. With finalCubePositions, also gives where
// each cube ended, in the order they were built.
StressResult runStressTower(int boxes, int frames, std::vector<engine::Vec3>* finalCubePositions = nullptr);

// The same workload on the physics module's bare Bullet world (engine::physics::BareWorld): the
// yardstick for the engine's overhead. Its physics share is the stepping's share of its loop.
StressResult runBareStressTower(int boxes, int frames,
                                std::vector<engine::Vec3>* finalCubePositions = nullptr);

}  // namespace bench
