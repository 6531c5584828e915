#include "engine/render/Mipmaps.h"

#include <algorithm>

namespace engine::render {

Image halfSize(const Image& image) {
    if (image.empty()) return Image();
    const int w = std::max(1, image.width / 2), h = std::max(1, image.height / 2);
    Image out(w, h);
    const uint8_t* src = image.rgba.data();
    const auto at = [&](int x, int y) {
        return src + (size_t(std::min(y, image.height - 1)) * size_t(image.width) +
                      size_t(std::min(x, image.width - 1))) *
                         4;
    };
    uint8_t* dst = out.rgba.data();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x, dst += 4) {
            const uint8_t* a = at(2 * x, 2 * y);
            const uint8_t* b = at(2 * x + 1, 2 * y);
            const uint8_t* c = at(2 * x, 2 * y + 1);
            const uint8_t* d = at(2 * x + 1, 2 * y + 1);
            for (int k = 0; k < 4; ++k) dst[k] = uint8_t((a[k] + b[k] + c[k] + d[k] + 2) / 4);
        }
    }
    return out;
}

}  // namespace engine::render
