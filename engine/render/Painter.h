// Pictures painted in code: shapes (Shape.h) and per-pixel functions laid over a floating-point
// canvas, then turned into an Image. Deterministic for the same calls.
#pragma once

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Shape.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureGen.h"

namespace engine::render::paint {

// An RGBA picture in floating point, premultiplied, y up from the bottom row like Image.
class Painter {
  public:
    Painter(int w, int h, Vec4 fill = Vec4(0.f)) : w_(w), h_(h), px_(size_t(w) * size_t(h), premul(fill)) {}

    int width() const { return w_; }
    int height() const { return h_; }

    // Lays `colour` (straight alpha) over one pixel at `cover` (0..1).
    void blend(int x, int y, Vec4 colour, float cover) {
        if (x < 0 || y < 0 || x >= w_ || y >= h_ || cover <= 0.f) return;
        Vec4 s = premul(Vec4(Vec3(colour), colour.a * std::clamp(cover, 0.f, 1.f)));
        Vec4& d = px_[size_t(y) * size_t(w_) + size_t(x)];
        d = s + d * (1.f - s.a);
    }

    // Fills a shape; `soft` widens the anti-aliased edge (a blur for shadows and glows).
    void fill(const Shape& s, const std::function<Vec4(Vec2)>& colour, float soft = 1.f) {
        int x0 = std::max(0, int(std::floor(s.lo.x - soft - 1.f))),
            x1 = std::min(w_ - 1, int(s.hi.x + soft + 1.f));
        int y0 = std::max(0, int(std::floor(s.lo.y - soft - 1.f))),
            y1 = std::min(h_ - 1, int(s.hi.y + soft + 1.f));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                Vec2 p(float(x) + 0.5f, float(y) + 0.5f);
                float cover = std::clamp(0.5f - s.sdf(p) / soft, 0.f, 1.f);
                if (cover > 0.f) blend(x, y, colour(p), cover);
            }
    }
    void fill(const Shape& s, Vec4 colour, float soft = 1.f) {
        fill(
            s, [colour](Vec2) { return colour; }, soft);
    }

    // Sets every pixel from f(pixel centre), straight alpha.
    void each(const std::function<Vec4(Vec2)>& f) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x)
                px_[size_t(y) * size_t(w_) + size_t(x)] = premul(f({float(x) + 0.5f, float(y) + 0.5f}));
    }

    // Multiplies the colour of every pixel by f(pixel centre) (alpha kept).
    void shade(const std::function<float(Vec2)>& f) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                Vec4& d = px_[size_t(y) * size_t(w_) + size_t(x)];
                float k = f({float(x) + 0.5f, float(y) + 0.5f});
                d = Vec4(glm::min(Vec3(d) * k, Vec3(d.a)), d.a);
            }
    }

    Image image() const {
        Image img(w_, h_, 0u);
        auto byte = [](float v) { return gen::toByte(v); };
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                Vec4 p = px_[size_t(y) * size_t(w_) + size_t(x)];
                Vec3 c = p.a > 1e-5f ? Vec3(p) / p.a : Vec3(1.f);
                img.set(x, y, byte(c.r), byte(c.g), byte(c.b), byte(p.a));
            }
        return img;
    }

  private:
    static Vec4 premul(Vec4 c) { return Vec4(Vec3(c) * c.a, c.a); }
    int w_, h_;
    std::vector<Vec4> px_;
};

}  // namespace engine::render::paint
