#include "engine/render/Mipmaps.h"

#include <algorithm>

namespace engine::render {

namespace {

// Sizes of 2 or more each way: every block lies inside the image (a last odd row or column is
// simply left out), so whole rows go through without a bounds check. This runs over every page of
// glyphs the first frame draws, a few megabytes, before the frame can show.
void halveInside(const Image& image, Image& out) {
    const size_t srcRow = size_t(image.width) * 4;
    const size_t count = size_t(out.width) * 4;
    uint8_t* dst = out.rgba.data();
    for (int y = 0; y < out.height; ++y) {
        const uint8_t* top = image.rgba.data() + size_t(2 * y) * srcRow;
        const uint8_t* bottom = top + srcRow;
        for (size_t i = 0; i < count; i += 4, top += 8, bottom += 8, dst += 4)
            for (size_t k = 0; k < 4; ++k)
                dst[k] = uint8_t((unsigned(top[k]) + top[k + 4] + bottom[k] + bottom[k + 4] + 2) / 4);
    }
}

// A one-pixel-wide or -high image: the edge stands in for the missing neighbour.
void halveEdge(const Image& image, Image& out) {
    const uint8_t* src = image.rgba.data();
    const auto at = [&](int x, int y) {
        return src + (size_t(std::min(y, image.height - 1)) * size_t(image.width) +
                      size_t(std::min(x, image.width - 1))) *
                         4;
    };
    uint8_t* dst = out.rgba.data();
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x, dst += 4) {
            const uint8_t* a = at(2 * x, 2 * y);
            const uint8_t* b = at(2 * x + 1, 2 * y);
            const uint8_t* c = at(2 * x, 2 * y + 1);
            const uint8_t* d = at(2 * x + 1, 2 * y + 1);
            for (int k = 0; k < 4; ++k) dst[k] = uint8_t((a[k] + b[k] + c[k] + d[k] + 2) / 4);
        }
    }
}

}  // namespace

Image halfSize(const Image& image) {
    if (image.empty()) return Image();
    Image out(std::max(1, image.width / 2), std::max(1, image.height / 2));
    if (image.width >= 2 && image.height >= 2)
        halveInside(image, out);
    else
        halveEdge(image, out);
    return out;
}

}  // namespace engine::render
