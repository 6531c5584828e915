// What the passes of one frame share: the world, its batches, the sun, the size and the counters.
#pragma once

#include <vector>

#include "engine/render/Batching.h"
#include "engine/render/passes/Sun.h"

namespace engine {
class World;
}

namespace engine::render {

struct Frame {
    const World& world;
    const std::vector<Batch>& batches;
    const std::vector<size_t>& firsts;  // each batch's first instance in the instance buffer
    const Sun& sun;
    int width = 0, height = 0;  // pixels
    double time = 0.0;          // drives pulsing effects
    RenderStats& stats;

    float aspect() const { return float(width) / float(height); }
};

}  // namespace engine::render
