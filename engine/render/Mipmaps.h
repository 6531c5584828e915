// Smaller copies of an image for sampling it from afar, made on the CPU: drivers that rasterize
// in software make them far more slowly, and they hold up the first frame that shows a texture.
#pragma once

#include "engine/render/Texture.h"

namespace engine::render {

// The next level of a mipmap chain: half the width and height (rounded down, at least 1), each
// pixel the mean of the two-by-two block it covers (the last row or column stands in for a
// missing one on odd sizes). Alpha is weighted like the colours, as the GPU's own filter does.
Image halfSize(const Image& image);

}  // namespace engine::render
