/*
 * Computes pictures pixel by pixel from arithmetic and an integer hash, with no files or stored
 * state, so the same arguments give the same picture. The noise is built in layers: the hash gives
 * a value per lattice point, tiled noise blends neighbouring points, and octaves of that are
 * summed. The painters for wood, stone and smoke mix this noise with shapes, while the others use
 * plain geometry. Each takes the size from the image it made, so an empty image skips the loops
 * and the divisions by size, and each passes its colours through the byte conversion last.
 */
#include "engine/render/TextureGen.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine::render::gen {

// Unsigned arithmetic wraps on overflow, which the mixing relies on. The shifts bring high bits
// down into the low ones, which hash01 keeps.
uint32_t hash(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}
float hash01(uint32_t x, uint32_t y, uint32_t seed) {
    // A float holds 24-bit integers exactly, so the division covers 0 to 1 with both ends
    // included.
    return float(hash(x, y, seed) & 0xffffffu) / float(0xffffff);
}

// Eases 0..1 with zero slope at both ends: 0.25 gives 0.0625 * 2.5 = 0.156. It does not clamp, so
// callers pass t already within 0..1.
static float smooth(float t) {
    return t * t * (3.f - 2.f * t);
}

// Value noise that repeats every `periodX` by `periodY` lattice cells, so textures tile without seams.
float tiledNoise(float x, float y, int periodX, int periodY, uint32_t seed) {
    // Floor, not a cast, picks the cell: a cast takes -0.5 to 0 and would leave a negative
    // fraction.
    float fx = std::floor(x), fy = std::floor(y);
    int ix = int(fx), iy = int(fy);
    float tx = smooth(x - fx), ty = smooth(y - fy);
    auto at = [&](int i, int j) {
        // The remainder of a negative number is negative in C++, so the period is added and the
        // remainder taken again: with period 4, -1 becomes 3. Periods must be above zero.
        uint32_t a = uint32_t(((i % periodX) + periodX) % periodX);
        uint32_t b = uint32_t(((j % periodY) + periodY) % periodY);
        return hash01(a, b, seed);
    };
    float a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Sum of octaves; `px`, `py` are cells across the whole image (whole numbers keep it tiling).
float fbm(float u, float v, int px, int py, int octaves, uint32_t seed) {
    float sum = 0.f, amp = 0.5f, norm = 0.f;
    for (int o = 0; o < octaves; ++o) {
        int scale = 1 << o;
        // Each octave doubles frequency and period together, so every one still wraps at u = 1 and
        // v = 1. The shifted seed gives each its own lattice.
        float n = tiledNoise(u * float(px * scale), v * float(py * scale), px * scale, py * scale,
                             seed + uint32_t(o));
        sum += n * amp;
        norm += amp;
        amp *= 0.5f;
    }
    // Dividing by the summed weights (0.875 for three octaves) keeps the result in 0..1. At least
    // one octave is needed, or this is 0 / 0.
    return sum / norm;
}

uint8_t toByte(float v) {
    return uint8_t(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
}

namespace {

Vec3 mix(Vec3 a, Vec3 b, float t) {
    return a + (b - a) * t;
}

}  // namespace

Image woodGrain(int size, Vec3 light, Vec3 dark, uint32_t seed) {
    Image img(size, size);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            float u = (float(x) + 0.5f) / float(size), v = (float(y) + 0.5f) / float(size);
            // Growth rings run along v, bent gently; fine fibres streak along them.
            float warp = fbm(u, v, 2, 3, 3, seed) - 0.5f;
            // Three whole rings cross the image, so the left and right edges meet; the warp shifts
            // them by at most 0.3 of a ring.
            float rings = u * 3.f + warp * 0.6f;
            float ring = 0.5f + 0.5f * std::cos((rings - std::floor(rings)) * 6.2831853f);
            // The fourth power narrows the dark line: a half-way 0.5 drops to 0.0625.
            ring = std::pow(ring, 4.f);
            // 48 cells across but only 3 along v stretch the noise into long streaks.
            float fibre = fbm(u, v, 48, 3, 2, seed + 17u);
            // The weights add up to 0.87, so the darkest grain still keeps some of the light
            // colour.
            float t = 0.3f * fibre + 0.45f * ring + 0.12f * fbm(u, v, 6, 6, 2, seed + 31u);
            Vec3 c = mix(light, dark, std::clamp(t, 0.f, 1.f));
            img.set(x, y, toByte(c.r), toByte(c.g), toByte(c.b));
        }
    return img;
}

Image stone(int size, Vec3 light, Vec3 dark, uint32_t seed) {
    Image img(size, size);
    const int cells = 5;
    // Jittered cell centres on a wrapping grid.
    auto centre = [&](int i, int j) {
        int wi = ((i % cells) + cells) % cells, wj = ((j % cells) + cells) % cells;
        float jx = 0.2f + 0.6f * hash01(uint32_t(wi), uint32_t(wj), seed);
        float jy = 0.2f + 0.6f * hash01(uint32_t(wi), uint32_t(wj), seed + 99u);
        return Vec2(float(i) + jx, float(j) + jy);
    };
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            Vec2 p((float(x) + 0.5f) / float(size) * cells, (float(y) + 0.5f) / float(size) * cells);
            int ci = int(std::floor(p.x)), cj = int(std::floor(p.y));
            float d1 = 1e9f, d2 = 1e9f;
            int best = 0;
            for (int j = cj - 1; j <= cj + 1; ++j)
                for (int i = ci - 1; i <= ci + 1; ++i) {
                    float d = glm::length(p - centre(i, j));
                    if (d < d1) {
                        // The old nearest distance becomes the second nearest before it is
                        // overwritten; the gap between the two gives the mortar below.
                        d2 = d1;
                        d1 = d;
                        // A number for the wrapped cell, distinct for each, so both halves of a
                        // stone cut by the border get one tone.
                        best = (((i % cells) + cells) % cells) * 31 + (((j % cells) + cells) % cells);
                    } else if (d < d2) {
                        d2 = d;
                    }
                }
            // Zero where two centres are equally near, and full stone once the gap reaches a sixth
            // of a cell.
            float edge = std::clamp((d2 - d1) * 6.f, 0.f, 1.f);  // 0 in the mortar
            float tone = hash01(uint32_t(best), 7u, seed);
            float speck = fbm(float(x) / float(size), float(y) / float(size), 32, 32, 2, seed + 5u);
            // The blend runs from 0.4 to 1, so it stays between the two colours without a clamp.
            Vec3 c = mix(dark, light, 0.55f + 0.3f * tone + 0.15f * (speck - 0.5f) * 2.f);
            c *= 0.72f + 0.28f * smooth(edge);
            img.set(x, y, toByte(c.r), toByte(c.g), toByte(c.b));
        }
    return img;
}

Image checker(int size, int cells, Vec3 a, Vec3 b) {
    Image img(size, size);
    cells = std::max(cells, 1);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            // Multiplying before the integer division spreads the cells over the whole size: with
            // size 8 and 2 cells, x = 3 gives 0 and x = 4 gives 1.
            bool odd = ((x * cells / std::max(size, 1)) + (y * cells / std::max(size, 1))) % 2 != 0;
            Vec3 c = odd ? b : a;
            img.set(x, y, toByte(c.r), toByte(c.g), toByte(c.b));
        }
    return img;
}

Image verticalGradient(int width, int height, Vec4 bottom, Vec4 top) {
    Image img(width, height);
    for (int y = 0; y < img.height; ++y) {
        // Dividing by height - 1 lets the last row reach `top` exactly; a single row takes
        // `bottom` instead of dividing by zero.
        float t = img.height > 1 ? float(y) / float(img.height - 1) : 0.f;
        t = smooth(t);
        Vec4 c = bottom + (top - bottom) * t;
        for (int x = 0; x < img.width; ++x) img.set(x, y, toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a));
    }
    return img;
}

Image softDot(int size) {
    Image img(size, size, 0xffffff00u);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            float dx = (float(x) + 0.5f) / float(size) * 2.f - 1.f,
                  dy = (float(y) + 0.5f) / float(size) * 2.f - 1.f;
            float r = std::sqrt(dx * dx + dy * dy);
            // Corners lie further than 1 from the centre, so the clamp keeps them fully
            // transparent.
            float a = std::clamp(1.f - r, 0.f, 1.f);
            img.set(x, y, 255, 255, 255, toByte(a * a * (3.f - 2.f * a)));
        }
    return img;
}

Image smokePuff(int size, uint32_t seed) {
    // A few overlapping lumps with noise eaten into them: read as billowing, not as a disc.
    struct Lump {
        float x, y, r;
    };
    Lump lumps[7];
    for (int i = 0; i < 7; ++i) {
        // The second hash argument separates angle, distance and radius. Lump 0 sits at the centre
        // and the others 0.18 to 0.38 away from it.
        float a = hash01(uint32_t(i), 1, seed) * 6.2831853f,
              d = i == 0 ? 0.f : 0.18f + 0.2f * hash01(uint32_t(i), 2, seed);
        lumps[i] = {std::cos(a) * d, std::sin(a) * d, 0.3f + 0.14f * hash01(uint32_t(i), 3, seed)};
    }
    Image img(size, size, 0xffffff00u);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            float u = (float(x) + 0.5f) / float(size), v = (float(y) + 0.5f) / float(size);
            float px = u * 2.f - 1.f, py = v * 2.f - 1.f;
            float d = 0.f;
            for (const Lump& l : lumps) {
                float dx = px - l.x, dy = py - l.y;
                d += std::exp(-(dx * dx + dy * dy) / (l.r * l.r));
            }
            float n = fbm(u, v, 4, 4, 4, seed + 7u);
            d *= 0.55f + 0.9f * n;
            float r = std::sqrt(px * px + py * py);
            // Full up to radius 0.7 and zero from 1 on, so no lump is cut off at the image's
            // border.
            float window = 1.f - smooth(std::clamp((r - 0.7f) / 0.3f, 0.f, 1.f));
            float a = smooth(std::clamp((d - 0.2f) / 0.7f, 0.f, 1.f)) * window;
            float shade = 0.6f + 0.4f * smooth(std::clamp(n * 1.4f - 0.2f, 0.f, 1.f));
            img.set(x, y, toByte(shade), toByte(shade), toByte(shade), toByte(a));
        }
    return img;
}

Image flare(int size) {
    Image img(size, size, 0xffffff00u);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            float dx = (float(x) + 0.5f) / float(size) * 2.f - 1.f,
                  dy = (float(y) + 0.5f) / float(size) * 2.f - 1.f;
            float r = std::sqrt(dx * dx + dy * dy), theta = std::atan2(dy, dx);
            float fall = std::clamp(1.f - r, 0.f, 1.f);
            float core = 1.f - smooth(std::clamp(r / 0.32f, 0.f, 1.f));
            float glow = 0.8f * std::pow(fall, 2.2f);
            // The first cosine peaks six times round the circle and the second four times; the
            // high powers thin those peaks into rays.
            float rays = (0.55f * std::pow(std::abs(std::cos(3.f * theta)), 40.f) +
                          0.35f * std::pow(std::abs(std::cos(2.f * theta + 0.4f)), 60.f)) *
                         std::pow(fall, 1.5f);
            // The glow fills only what the core leaves, so those two cannot pass 1; the rays can,
            // hence the clamp.
            float a = std::clamp(core + (1.f - core) * glow + rays, 0.f, 1.f);
            img.set(x, y, 255, 255, 255, toByte(a));
        }
    return img;
}

}  // namespace engine::render::gen
