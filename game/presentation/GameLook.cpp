// The game's generated look. Everything here is painted in code from a few shape and noise
// helpers, deterministically, so the game ships no image files.
//
// Textures, by name:
//   bg0..bg5          camera background skies (0 plain, 1 day, 2 sunset, 3 mint, 4 candy, 5 dusk)
//   blocks0..blocks5  block faces in light greys, tinted by the block materials' colours
//                     (0 plain, 1 wood, 2 painted planks, 3 stone bricks, 4 candy stripes, 5 marble)
//   ball0..ball5      cannon-ball skins in full colour (0 plain, 1 iron, 2 sports, 3 beach, 4 candy,
//                     5 gold)
//   cannon0..cannon5  side-view stickers of the five cannons for the info panel (0: a grey one)
//   button, panel, pill, circle, ring, shade, ribbon   white interface shapes, tinted by Image
//   bombIcon, pauseIcon, ballIcon, starIcon, backIcon, playIcon   coloured interface icons
//   platformTop, grass   the platform's tiles and the ground far below
//
// Materials: Block, BlockRed, BlockBlue, BlockYellow, BlockGreen, BlockOrange, BlockPurple (every
// block material starts on the theme 1 face; the stage controller swaps the face when a cannon is
// chosen), Glass, Ball, Platform, PlatformTrim, Ground, CannonMetal, CannonWhite, CannonWood,
// Accent, AccentRed, AccentBlue, Glow, Cloud.
#include "game/presentation/GameLook.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureGen.h"

namespace game {

namespace {

using engine::Vec2;
using engine::Vec3;
using engine::Vec4;
using engine::render::Image;
using engine::render::Material;
using engine::render::MaterialRef;
using engine::render::Texture;
using engine::render::TextureRef;

constexpr float kPi = 3.14159265f;

Vec3 rgb(uint32_t c) {
    return Vec3(float((c >> 16) & 255u), float((c >> 8) & 255u), float(c & 255u)) / 255.f;
}
Vec4 rgba(uint32_t c, float a = 1.f) {
    return Vec4(rgb(c), a);
}

float saturate(float v) {
    return std::clamp(v, 0.f, 1.f);
}
float smoothstep(float e0, float e1, float x) {
    float t = saturate((x - e0) / (e1 - e0));
    return t * t * (3.f - 2.f * t);
}
float fract(float v) {
    return v - std::floor(v);
}
Vec3 mix(Vec3 a, Vec3 b, float t) {
    return a + (b - a) * t;
}

// ---- Noise ------------------------------------------------------------------------------------

using engine::render::gen::fbm;
float hash01(int x, int y, uint32_t seed) { return engine::render::gen::hash01(uint32_t(x), uint32_t(y), seed); }

// ---- Shapes -----------------------------------------------------------------------------------
// Signed distances in pixels (negative inside), with the pixel box they can cover.

struct Shape {
    std::function<float(Vec2)> sdf;
    Vec2 lo{0.f}, hi{0.f};
};

Vec2 rotate(Vec2 p, float radians) {
    float c = std::cos(radians), s = std::sin(radians);
    return {c * p.x - s * p.y, s * p.x + c * p.y};
}

Shape circle(Vec2 c, float r) {
    return {[c, r](Vec2 p) { return glm::length(p - c) - r; }, c - Vec2(r), c + Vec2(r)};
}

// A rectangle of half size `half` with rounded corners, turned `degrees` about its centre.
Shape box(Vec2 c, Vec2 half, float radius, float degrees = 0.f) {
    float a = degrees * kPi / 180.f;
    radius = std::min(radius, std::min(half.x, half.y));
    float reach = glm::length(half);
    return {[c, half, radius, a](Vec2 p) {
                Vec2 d = rotate(p - c, -a);
                Vec2 q = glm::abs(d) - half + Vec2(radius);
                return glm::length(glm::max(q, Vec2(0.f))) + std::min(std::max(q.x, q.y), 0.f) - radius;
            },
            c - Vec2(reach), c + Vec2(reach)};
}

Shape capsule(Vec2 a, Vec2 b, float r) {
    return {[a, b, r](Vec2 p) {
                Vec2 pa = p - a, ba = b - a;
                float h = saturate(glm::dot(pa, ba) / std::max(glm::dot(ba, ba), 1e-6f));
                return glm::length(pa - ba * h) - r;
            },
            glm::min(a, b) - Vec2(r), glm::max(a, b) + Vec2(r)};
}

// A triangle (either winding). Inside, the distance is to the nearest edge line; that is exact
// near the edges, which is all anti-aliasing needs.
Shape triangle(Vec2 a, Vec2 b, Vec2 c) {
    Vec2 ab = b - a, ac = c - a;
    float winding = ab.x * ac.y - ab.y * ac.x < 0.f ? -1.f : 1.f;
    return {[a, b, c, winding](Vec2 q) {
                auto edge = [q](Vec2 e0, Vec2 e1) {
                    Vec2 d = glm::normalize(e1 - e0);
                    return (q.x - e0.x) * d.y - (q.y - e0.y) * d.x;
                };
                return std::max(std::max(winding * edge(a, b), winding * edge(b, c)), winding * edge(c, a));
            },
            glm::min(glm::min(a, b), c), glm::max(glm::max(a, b), c)};
}

// A five-pointed star, one point up; `inner` is the notch depth (0.4 reads as a classic star).
Shape star(Vec2 c, float r, float inner) {
    return {[c, r, inner](Vec2 q) {
                const Vec2 k1(0.809016994f, -0.587785252f);
                const Vec2 k2(-k1.x, k1.y);
                Vec2 p = q - c;
                p.x = std::fabs(p.x);
                p -= 2.f * std::max(glm::dot(k1, p), 0.f) * k1;
                p -= 2.f * std::max(glm::dot(k2, p), 0.f) * k2;
                p.x = std::fabs(p.x);
                p.y -= r;
                Vec2 ba = inner * Vec2(-k1.y, k1.x) * r - Vec2(0.f, r);
                float h = std::clamp(glm::dot(p, ba) / glm::dot(ba, ba), 0.f, 1.f);
                float side = p.y * ba.x - p.x * ba.y;
                return glm::length(p - ba * h) * (side < 0.f ? -1.f : 1.f);
            },
            c - Vec2(r), c + Vec2(r)};
}

Shape grown(const Shape& s, float by) {
    auto f = s.sdf;
    return {[f, by](Vec2 p) { return f(p) - by; }, s.lo - Vec2(by), s.hi + Vec2(by)};
}

Shape moved(const Shape& s, Vec2 by) {
    auto f = s.sdf;
    return {[f, by](Vec2 p) { return f(p - by); }, s.lo + by, s.hi + by};
}

// The part of `a` outside `b`.
Shape minus(const Shape& a, const Shape& b) {
    auto fa = a.sdf, fb = b.sdf;
    return {[fa, fb](Vec2 p) { return std::max(fa(p), -fb(p)); }, a.lo, a.hi};
}

// ---- Painting ---------------------------------------------------------------------------------

// An RGBA picture in floating point, premultiplied, y up from the bottom row like Image.
class Painter {
  public:
    Painter(int w, int h, Vec4 fill = Vec4(0.f)) : w_(w), h_(h), px_(size_t(w) * size_t(h), premul(fill)) {}

    int width() const { return w_; }
    int height() const { return h_; }

    // Lays `colour` (straight alpha) over one pixel at `cover` (0..1).
    void blend(int x, int y, Vec4 colour, float cover) {
        if (x < 0 || y < 0 || x >= w_ || y >= h_ || cover <= 0.f) return;
        Vec4 s = premul(Vec4(Vec3(colour), colour.a * saturate(cover)));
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
                float cover = saturate(0.5f - s.sdf(p) / soft);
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
        auto byte = [](float v) { return uint8_t(saturate(v) * 255.f + 0.5f); };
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

// ---- Skies ------------------------------------------------------------------------------------

struct Sky {
    uint32_t ground, horizon, middle, top;
    float clouds;  // 0 none .. 1 many
    Vec3 cloud;    // cloud colour
    Vec2 sun;      // 0..1 across and up; negative: none
    Vec3 sunColour;
    float stars;  // 0 none .. 1 many
    uint32_t seed;
};

// The horizon of the game camera's view (pitched 9 degrees down, 44 degrees high) crosses the
// picture this far up; the band there stays clear, so the fog of the distant ground matches it.
constexpr float kHorizon = 0.7f;

Image sky(const Sky& s) {
    // Small: the picture is smooth and the renderer stretches it over the screen with filtering.
    const int w = 128, h = 256;
    Painter p(w, h);
    const Vec3 stops[] = {rgb(s.ground), rgb(s.horizon), rgb(s.middle), rgb(s.top)};
    const float at[] = {0.f, kHorizon, 0.82f, 1.f};
    p.each([&](Vec2 q) {
        float v = q.y / float(h);
        int k = 0;
        while (k < 2 && v > at[k + 1]) ++k;
        float t = smoothstep(0.f, 1.f, (v - at[k]) / (at[k + 1] - at[k]));
        Vec3 c = mix(stops[k], stops[k + 1], t);
        float u = q.x / float(w);
        if (s.sun.x >= 0.f) {
            Vec2 d((u - s.sun.x) * 0.56f, v - s.sun.y);
            float r = glm::length(d);
            c += s.sunColour * (0.3f * std::exp(-r * r / 0.004f) + 0.12f * std::exp(-r * r / 0.04f));
            c = mix(c, rgb(0xfff4b8), smoothstep(0.034f, 0.026f, r));
        }
        if (s.stars > 0.f && v > kHorizon + 0.08f) {
            int cx = int(q.x / 4.f), cy = int(q.y / 4.f);
            float pick = hash01(cx, cy, s.seed + 40u);
            if (pick > 1.f - 0.18f * s.stars) {
                Vec2 centre((float(cx) + 0.2f + 0.6f * hash01(cx, cy, s.seed + 41u)) * 4.f,
                            (float(cy) + 0.2f + 0.6f * hash01(cx, cy, s.seed + 42u)) * 4.f);
                float r = glm::length((q - centre) * Vec2(1.f, 2.f));
                float glow = saturate(1.2f - r / 0.9f) * smoothstep(kHorizon + 0.08f, 0.9f, v);
                c = mix(c, Vec3(1.f, 0.98f, 0.9f), glow);
            }
        }
        if (s.clouds > 0.f) {
            // Soft puffs in a band above the horizon, flattened like distant clouds.
            float band =
                smoothstep(kHorizon + 0.02f, kHorizon + 0.1f, v) * (1.f - smoothstep(0.86f, 0.97f, v));
            float n = fbm(u, v * 1.4f, 4, 6, 4, s.seed);
            float puff = smoothstep(0.62f - 0.12f * s.clouds, 0.78f - 0.1f * s.clouds, n) * band;
            float lit = 0.9f + 0.1f * smoothstep(0.5f, 0.8f, n);
            c = mix(c, s.cloud * lit, puff * 0.85f);
        }
        return Vec4(glm::min(c, Vec3(1.f)), 1.f);
    });
    return p.image();
}

Image themeSky(int t) {
    switch (t) {
        case 1:  // a clear day
            return sky({0xe9f6ff,
                        0xeef8ff,
                        0x9dd3f7,
                        0x4a9fe6,
                        0.8f,
                        Vec3(1.f),
                        {0.78f, 0.86f},
                        rgb(0xfff2c8),
                        0.f,
                        11});
        case 2:  // sunset
            return sky({0xffe6cc,
                        0xffe4c2,
                        0xffae96,
                        0x9577d4,
                        0.6f,
                        rgb(0xfff0ea),
                        {0.3f, 0.7f},
                        rgb(0xffd08a),
                        0.f,
                        12});
        case 3:  // mint morning
            return sky({0xf0fbef,
                        0xf2fcee,
                        0xa9e7d6,
                        0x48b5c6,
                        0.7f,
                        Vec3(1.f),
                        {0.7f, 0.9f},
                        rgb(0xf6ffd8),
                        0.f,
                        13});
        case 4:  // candy
            return sky({0xfff1f7,
                        0xfff2f8,
                        0xffc0dd,
                        0xb996f0,
                        0.9f,
                        rgb(0xfff8fc),
                        {-1.f, 0.f},
                        Vec3(0.f),
                        0.4f,
                        14});
        case 5:  // dusk with the first stars
            return sky({0xffdcc8,
                        0xffd9c4,
                        0x8e7fd0,
                        0x2e3179,
                        0.35f,
                        rgb(0xf3d9f0),
                        {0.22f, 0.93f},
                        rgb(0xfff6dc),
                        1.f,
                        15});
        default:  // plain
            return sky(
                {0xf2f7fb, 0xf2f7fb, 0xcfe6f6, 0xa9d1ef, 0.f, Vec3(1.f), {-1.f, 0.f}, Vec3(0.f), 0.f, 10});
    }
}

// ---- Block faces ------------------------------------------------------------------------------

constexpr int kBlock = 256;

// A bevelled rim so every face reads as a solid block: a light edge, then a shallow groove.
float bevel(Vec2 q) {
    float e = std::min(std::min(q.x, q.y), std::min(float(kBlock) - q.x, float(kBlock) - q.y));
    float rim = 1.06f - 0.06f * smoothstep(0.f, 7.f, e);
    float groove = 1.f - 0.16f * smoothstep(7.f, 9.f, e) * (1.f - smoothstep(11.f, 14.f, e));
    return rim * groove;
}

Image plainBlock() {
    Painter p(kBlock, kBlock);
    p.each([](Vec2 q) {
        float n = fbm(q.x / kBlock, q.y / kBlock, 8, 8, 3, 21);
        float v = 0.93f + 0.05f * n;
        return Vec4(Vec3(v), 1.f);
    });
    p.shade(bevel);
    return p.image();
}

Image woodBlock() {
    Image grain = engine::render::gen::woodGrain(kBlock, Vec3(1.f), rgb(0xb9b0a6), 5);
    Painter p(kBlock, kBlock);
    p.each([&](Vec2 q) {
        Vec4 c = grain.at(int(q.x), int(q.y));
        return Vec4(mix(Vec3(c), Vec3(1.f), 0.25f), 1.f);
    });
    p.shade(bevel);
    return p.image();
}

Image plankBlock() {
    const int boards = 4;
    const float bh = float(kBlock) / boards;
    Painter p(kBlock, kBlock);
    p.each([&](Vec2 q) {
        int b = std::min(int(q.y / bh), boards - 1);
        float inBoard = q.y - float(b) * bh;
        float tone = 0.9f + 0.08f * hash01(b, 3, 31);
        float streak = fbm(q.x / kBlock, q.y / kBlock, 3, 24, 3, 32 + uint32_t(b));
        float v = tone + 0.07f * (streak - 0.5f);
        // Gaps between boards, with a light top edge on each board.
        float gap = std::min(inBoard, bh - inBoard);
        v *= 0.62f + 0.38f * smoothstep(1.f, 3.5f, gap);
        if (bh - inBoard < 7.f && bh - inBoard > 2.5f) v *= 1.05f;
        return Vec4(Vec3(std::min(v, 1.f)), 1.f);
    });
    for (int b = 0; b < boards; ++b) {
        float y = (float(b) + 0.5f) * bh;
        for (float x : {24.f, float(kBlock) - 24.f}) {
            p.fill(circle({x, y - 1.5f}, 5.f), Vec4(0.f, 0.f, 0.f, 0.25f), 2.f);
            p.fill(circle({x, y}, 4.f), rgba(0x9a9a9a));
            p.fill(circle({x - 1.f, y + 1.f}, 1.6f), rgba(0xffffff, 0.8f));
        }
    }
    p.shade(bevel);
    return p.image();
}

Image brickBlock() {
    const int rows = 4;
    const float rh = float(kBlock) / rows;
    Painter p(kBlock, kBlock);
    p.each([&](Vec2 q) {
        int r = std::min(int(q.y / rh), rows - 1);
        float shift = (r % 2) ? float(kBlock) / 4.f : 0.f;
        float bw = float(kBlock) / 2.f;
        float xs = q.x + shift;
        int col = int(std::floor(xs / bw));
        float inX = xs - float(col) * bw, inY = q.y - float(r) * rh;
        float edge = std::min(std::min(inX, bw - inX), std::min(inY, rh - inY));
        float mortar = smoothstep(2.f, 4.5f, edge);
        float tone = 0.86f + 0.12f * hash01(((col % 2) + 2) % 2, r, 41);
        float speck = fbm(q.x / kBlock, q.y / kBlock, 16, 16, 3, 42);
        float face = tone + 0.1f * (speck - 0.5f);
        face *= 1.f + 0.06f * (1.f - smoothstep(4.5f, 10.f, edge)) * (inY > rh * 0.5f ? 1.f : -1.f);
        float v = 0.66f + (face - 0.66f) * mortar;
        return Vec4(Vec3(std::min(v, 1.f)), 1.f);
    });
    p.shade(bevel);
    return p.image();
}

Image candyBlock() {
    Painter p(kBlock, kBlock);
    p.each([](Vec2 q) {
        float s = fract((q.x + q.y) / 64.f);
        float band = smoothstep(0.f, 0.03f, s) * (1.f - smoothstep(0.5f, 0.53f, s));
        float v = 0.64f + 0.36f * band;
        // A glossy sheen across the upper part of the face.
        float gloss = std::exp(-std::pow((q.y / kBlock - 0.78f) / 0.08f, 2.f)) * 0.08f;
        return Vec4(Vec3(std::min(v + gloss, 1.f)), 1.f);
    });
    p.shade(bevel);
    return p.image();
}

Image marbleBlock() {
    Painter p(kBlock, kBlock);
    p.each([](Vec2 q) {
        float u = q.x / kBlock, v = q.y / kBlock;
        float warp = fbm(u, v, 3, 3, 5, 51);
        float veins = std::fabs(std::sin((u * 1.5f + v * 2.f + warp * 2.6f) * kPi * 2.f));
        float vein = 1.f - smoothstep(0.f, 0.09f, veins);
        float fine =
            1.f - smoothstep(0.f, 0.04f, std::fabs(std::sin((u * 4.f - v + warp * 3.f) * kPi * 2.f)));
        float cloud = fbm(u, v, 5, 5, 3, 52);
        float c = 0.95f + 0.04f * cloud - 0.2f * vein - 0.08f * fine;
        return Vec4(Vec3(c), 1.f);
    });
    p.shade(bevel);
    return p.image();
}

Image themeBlocks(int t) {
    switch (t) {
        case 1:
            return woodBlock();
        case 2:
            return plankBlock();
        case 3:
            return brickBlock();
        case 4:
            return candyBlock();
        case 5:
            return marbleBlock();
        default:
            return plainBlock();
    }
}

// ---- Ball skins -------------------------------------------------------------------------------
// Spheres are wrapped with u around the equator and v from pole to pole.

Image ballSkin(int t) {
    const int w = 256, h = 128;
    Painter p(w, h);
    p.each([t](Vec2 q) {
        float u = q.x / w, v = q.y / h;
        float n = fbm(u, v, 8, 4, 3, 60 + uint32_t(t));
        auto line = [](float d, float width) {
            return 1.f - smoothstep(width * 0.5f, width * 0.5f + 0.006f, d);
        };
        switch (t) {
            case 1: {  // iron, two raised bands
                Vec3 c = rgb(0x434b5a) * (0.9f + 0.2f * n);
                float band = std::max(line(std::fabs(v - 0.36f), 0.03f), line(std::fabs(v - 0.64f), 0.03f));
                return Vec4(mix(c, rgb(0x6c778a), band), 1.f);
            }
            case 2: {  // sports ball with dark seams
                Vec3 c = rgb(0xff8a3d) * (0.94f + 0.1f * n);
                float seam = std::max(line(std::fabs(v - 0.5f), 0.018f),
                                      line(std::min(fract(u * 2.f), 1.f - fract(u * 2.f)) * 0.5f, 0.018f));
                float curve = std::fabs(fract(u * 2.f + 0.25f) - 0.5f) - 0.25f * std::sin(v * kPi);
                seam = std::max(seam, line(std::fabs(curve) * 0.5f, 0.016f));
                return Vec4(mix(c, rgb(0x3a2418), seam), 1.f);
            }
            case 3: {  // beach ball: six gores and white caps
                const uint32_t gores[] = {0xff5a5a, 0xffffff, 0xffd23f, 0xffffff, 0x3fa9ff, 0xffffff};
                int g = std::min(int(u * 6.f), 5);
                Vec3 c = rgb(gores[g]);
                float cap = smoothstep(0.11f, 0.1f, std::min(v, 1.f - v));
                return Vec4(mix(c, Vec3(1.f), cap), 1.f);
            }
            case 4: {  // candy swirl
                float s = fract(u * 6.f + v * 2.f);
                float stripe = smoothstep(0.02f, 0.06f, s) * (1.f - smoothstep(0.46f, 0.5f, s));
                return Vec4(mix(Vec3(1.f), rgb(0xff5fa8), stripe), 1.f);
            }
            case 5: {  // polished gold with pale veins
                float warp = fbm(u, v, 4, 2, 4, 71);
                float vein =
                    1.f - smoothstep(0.f, 0.08f, std::fabs(std::sin((u * 3.f + warp * 2.f) * kPi * 2.f)));
                Vec3 c = mix(rgb(0xf7b928), rgb(0xffe17a), 0.3f + 0.4f * n);
                return Vec4(mix(c, rgb(0xfff4c8), vein * 0.7f), 1.f);
            }
            default:
                return Vec4(rgb(0x6f7a8c) * (0.95f + 0.1f * n), 1.f);
        }
    });
    return p.image();
}

// ---- Stickers (icons and cannon pictures) ----------------------------------------------------

struct Piece {
    Shape shape;
    Vec4 colour;
};

// Paints pieces as a sticker: a soft drop shadow and a dark outline round them all, then each
// piece in order.
void sticker(Painter& p, const std::vector<Piece>& pieces, float outline = 6.f, Vec4 ink = rgba(0x26314a)) {
    for (auto& pc : pieces)
        p.fill(moved(grown(pc.shape, outline), {0.f, -6.f}), Vec4(0.f, 0.f, 0.f, 0.22f), 6.f);
    for (auto& pc : pieces) p.fill(grown(pc.shape, outline), ink);
    for (auto& pc : pieces) p.fill(pc.shape, pc.colour);
}

// A glint along a barrel: a thin lighter strip near its upper edge.
Piece glint(Vec2 c, Vec2 half, float degrees, float alpha = 0.35f) {
    Vec2 up = rotate({0.f, half.y * 0.45f}, degrees * kPi / 180.f);
    return {box(c + up, {half.x * 0.82f, std::max(half.y * 0.16f, 2.f)}, 3.f, degrees),
            rgba(0xffffff, alpha)};
}

Vec2 along(Vec2 c, float degrees, float d) {
    return c + rotate({d, 0.f}, degrees * kPi / 180.f);
}

// A wheel seen from the side: rim, spokes and hub.
void wheel(std::vector<Piece>& out, Vec2 c, float r, Vec4 wood, Vec4 hub) {
    out.push_back({circle(c, r), wood});
    out.push_back({minus(circle(c, r * 0.78f), circle(c, r * 0.62f)), wood * Vec4(0.78f, 0.78f, 0.78f, 1.f)});
    for (int i = 0; i < 4; ++i) {
        Vec2 d = rotate({r * 0.7f, 0.f}, float(i) * kPi / 4.f + 0.3f);
        out.push_back({capsule(c - d, c + d, r * 0.08f), wood * Vec4(0.8f, 0.8f, 0.8f, 1.f)});
    }
    out.push_back({circle(c, r * 0.22f), hub});
}

Image cannonPicture(int n) {
    const int s = 256;
    Painter p(s, s);
    std::vector<Piece> k;
    const Vec4 metal = rgba(0x4a5568), metalDark = rgba(0x343d4d), wood = rgba(0xc98a52),
               gold = rgba(0xffc935);
    switch (n) {
        case 1: {  // the classic: long barrel on a wooden carriage, one big wheel
            float a = 18.f;
            Vec2 c(138.f, 132.f), half(82.f, 25.f);
            k.push_back({box({112.f, 84.f}, {66.f, 20.f}, 8.f, -6.f), wood});
            k.push_back({circle(along(c, a, -half.x), 30.f), metal});
            k.push_back({box(c, half, 22.f, a), metal});
            k.push_back(glint(c, half, a));
            k.push_back({box(along(c, a, half.x - 6.f), {10.f, 30.f}, 5.f, a), gold});
            k.push_back({box(along(c, a, -half.x * 0.2f), {7.f, 27.f}, 4.f, a), gold});
            wheel(k, {104.f, 72.f}, 46.f, rgba(0xb0703e), gold);
            break;
        }
        case 2: {  // the mortar: short fat barrel pointing high, on a squat base
            float a = 52.f;
            Vec2 c(146.f, 132.f), half(52.f, 40.f);
            k.push_back({box({128.f, 58.f}, {84.f, 24.f}, 14.f), rgba(0x6b7a8f)});
            k.push_back({circle({122.f, 98.f}, 52.f), metalDark});
            k.push_back({box(c, half, 20.f, a), metal});
            k.push_back(glint(c, half, a));
            k.push_back({box(along(c, a, half.x - 4.f), {12.f, 46.f}, 6.f, a), gold});
            k.push_back({box({128.f, 52.f}, {60.f, 6.f}, 3.f), rgba(0x8d9bb0)});
            break;
        }
        case 3: {  // the long shot: slim barrel with a scope on a tripod
            float a = 10.f;
            Vec2 c(140.f, 136.f), half(104.f, 13.f);
            Vec2 hinge(112.f, 118.f);
            k.push_back({capsule(hinge, {54.f, 36.f}, 8.f), metalDark});
            k.push_back({capsule(hinge, {176.f, 36.f}, 8.f), metalDark});
            k.push_back({capsule(hinge, {116.f, 32.f}, 8.f), metal});
            k.push_back({box(c, half, 12.f, a), metal});
            k.push_back(glint(c, half, a));
            k.push_back({box(along(c, a, half.x - 8.f), {12.f, 18.f}, 4.f, a), gold});
            Vec2 scope = along(c, a, -8.f) + rotate({0.f, 28.f}, a * kPi / 180.f);
            k.push_back({box(scope, {34.f, 10.f}, 9.f, a), metalDark});
            k.push_back({circle(along(scope, a, 34.f), 10.f), rgba(0x4fc3ff)});
            k.push_back({circle(hinge, 14.f), gold});
            break;
        }
        case 4: {  // the twin: two barrels side by side on a red carriage
            float a = 16.f;
            Vec2 normal = rotate({0.f, 1.f}, a * kPi / 180.f);
            Vec2 c(142.f, 130.f), half(80.f, 17.f);
            k.push_back({box({120.f, 78.f}, {72.f, 22.f}, 10.f, -4.f), rgba(0xe0554a)});
            for (float side : {-1.f, 1.f}) {
                Vec2 bc = c + normal * (21.f * side);
                k.push_back({box(bc, half, 15.f, a), metal});
                k.push_back(glint(bc, half, a));
                k.push_back({box(along(bc, a, half.x - 5.f), {8.f, 21.f}, 4.f, a), gold});
            }
            k.push_back({box(along(c, a, -half.x * 0.35f), {16.f, 46.f}, 6.f, a), gold});
            wheel(k, {76.f, 60.f}, 30.f, rgba(0x9b5e35), gold);
            wheel(k, {168.f, 60.f}, 30.f, rgba(0x9b5e35), gold);
            break;
        }
        case 5: {  // the blaster: a round core, a white barrel and a glowing tip
            float a = 8.f;
            Vec2 c(170.f, 128.f), half(58.f, 20.f);
            k.push_back({box({108.f, 52.f}, {58.f, 16.f}, 12.f), rgba(0x5b43c9)});
            k.push_back({box({64.f, 150.f}, {12.f, 34.f}, 8.f, -30.f), rgba(0xff6b9a)});
            k.push_back({box({64.f, 82.f}, {12.f, 34.f}, 8.f, 30.f), rgba(0xff6b9a)});
            k.push_back({box(c, half, 18.f, a), rgba(0xe8ecf5)});
            k.push_back({box(along(c, a, 10.f), {10.f, 22.f}, 4.f, a), rgba(0x7b5cff)});
            k.push_back({circle({110.f, 116.f}, 54.f), rgba(0x7b5cff)});
            k.push_back({minus(circle({110.f, 116.f}, 40.f), circle({110.f, 116.f}, 30.f)), gold});
            k.push_back({circle({96.f, 132.f}, 10.f), rgba(0xffffff, 0.5f)});
            k.push_back({circle(along(c, a, half.x + 6.f), 16.f), rgba(0x5ff5ff)});
            break;
        }
        default: {  // a grey cannon for "none chosen yet"
            float a = 18.f;
            Vec2 c(138.f, 132.f), half(82.f, 25.f);
            const Vec4 grey = rgba(0xb8c2cf), light = rgba(0xd5dce5);
            k.push_back({box({112.f, 84.f}, {66.f, 20.f}, 8.f, -6.f), light});
            k.push_back({circle(along(c, a, -half.x), 30.f), grey});
            k.push_back({box(c, half, 22.f, a), grey});
            wheel(k, {104.f, 72.f}, 46.f, light, grey);
            break;
        }
    }
    if (n == 5) {
        // The tip's glow, under the outline pass.
        p.fill(circle(along({170.f, 128.f}, 8.f, 64.f), 34.f), rgba(0x5ff5ff, 0.5f), 22.f);
    }
    sticker(p, k);
    return p.image();
}

Image bombIcon() {
    Painter p(256, 256);
    std::vector<Piece> k;
    k.push_back({capsule({168.f, 170.f}, {196.f, 206.f}, 7.f), rgba(0xd2a86e)});
    k.push_back({box({156.f, 160.f}, {22.f, 16.f}, 5.f, 45.f), rgba(0x5c6675)});
    k.push_back({circle({116.f, 108.f}, 80.f), rgba(0x2d3440)});
    k.push_back({circle({90.f, 138.f}, 20.f), rgba(0xffffff, 0.35f)});
    k.push_back({circle({80.f, 150.f}, 8.f), rgba(0xffffff, 0.6f)});
    sticker(p, k, 6.f, rgba(0x141a26));
    p.fill(circle({204.f, 214.f}, 26.f), rgba(0xffd23f, 0.45f), 14.f);
    p.fill(star({204.f, 214.f}, 30.f, 0.45f), rgba(0xff8a3d));
    p.fill(star({204.f, 214.f}, 18.f, 0.45f), rgba(0xffe66b));
    return p.image();
}

Image pauseIcon() {
    Painter p(256, 256);
    for (float x : {94.f, 162.f}) {
        p.fill(box({x, 122.f}, {22.f, 70.f}, 12.f), Vec4(0.f, 0.f, 0.f, 0.2f), 4.f);
        p.fill(box({x, 128.f}, {22.f, 70.f}, 12.f), Vec4(1.f));
    }
    return p.image();
}

Image ballIcon() {
    Painter p(256, 256);
    p.fill(circle({128.f, 120.f}, 104.f), Vec4(0.f, 0.f, 0.f, 0.25f), 8.f);
    p.fill(circle({128.f, 128.f}, 104.f), rgba(0x1e2533));
    p.fill(circle({128.f, 128.f}, 96.f), [](Vec2 q) {
        float t = saturate(glm::length(q - Vec2(96.f, 164.f)) / 170.f);
        return Vec4(mix(rgb(0x7c889d), rgb(0x2f3645), t), 1.f);
    });
    p.fill(circle({96.f, 166.f}, 22.f), rgba(0xffffff, 0.55f), 6.f);
    return p.image();
}

Image starIcon() {
    Painter p(256, 256);
    Shape s = star({128.f, 118.f}, 116.f, 0.46f);
    p.fill(moved(s, {0.f, -6.f}), Vec4(0.f, 0.f, 0.f, 0.22f), 6.f);
    p.fill(s, rgba(0xe39a16));
    p.fill(grown(s, -10.f),
           [](Vec2 q) { return Vec4(mix(rgb(0xffb52e), rgb(0xffe36b), saturate(q.y / 220.f)), 1.f); });
    p.fill(moved(star({128.f, 118.f}, 40.f, 0.5f), {-22.f, 30.f}), rgba(0xffffff, 0.35f), 10.f);
    return p.image();
}

Image backIcon() {
    Painter p(256, 256);
    for (Vec2 off : {Vec2(0.f, -6.f), Vec2(0.f)}) {
        Vec4 c = off.y < 0.f ? Vec4(0.f, 0.f, 0.f, 0.2f) : Vec4(1.f);
        p.fill(moved(capsule({160.f, 48.f}, {84.f, 128.f}, 18.f), off), c, off.y < 0.f ? 4.f : 1.f);
        p.fill(moved(capsule({84.f, 128.f}, {160.f, 208.f}, 18.f), off), c, off.y < 0.f ? 4.f : 1.f);
    }
    return p.image();
}

Image playIcon() {
    Painter p(256, 256);
    Shape core = grown(triangle({84.f, 56.f}, {84.f, 200.f}, {200.f, 128.f}), 14.f);
    p.fill(moved(core, {0.f, -6.f}), Vec4(0.f, 0.f, 0.f, 0.2f), 4.f);
    p.fill(core, Vec4(1.f));
    return p.image();
}

// ---- Interface shapes (white, for tinting) ---------------------------------------------------

// A chunky button: a face over a darker lip, with a sheen along the top.
Image buttonSprite() {
    const int w = 384, h = 120;
    const float lip = 12.f, r = 38.f;
    Painter p(w, h);
    Vec2 half(float(w) * 0.5f - 2.f, (float(h) - lip) * 0.5f - 2.f);
    p.fill(box({w * 0.5f, half.y + 2.f}, half, r), Vec4(Vec3(0.66f), 1.f));
    p.fill(box({w * 0.5f, half.y + 2.f + lip}, half, r), Vec4(Vec3(0.94f), 1.f));
    p.fill(box({w * 0.5f, float(h) - 2.f - half.y * 0.52f}, {half.x - 16.f, half.y * 0.34f}, r * 0.5f),
           Vec4(1.f, 1.f, 1.f, 0.6f), 6.f);
    return p.image();
}

Image panelSprite() {
    const int s = 256;
    Painter p(s, s);
    p.fill(box({s * 0.5f, s * 0.5f}, {s * 0.5f - 1.f, s * 0.5f - 1.f}, 28.f), Vec4(1.f));
    return p.image();
}

Image pillSprite() {
    const int w = 300, h = 100;
    Painter p(w, h);
    p.fill(box({w * 0.5f, h * 0.5f}, {w * 0.5f - 2.f, h * 0.5f - 2.f}, h * 0.5f), Vec4(1.f));
    return p.image();
}

Image circleSprite() {
    Painter p(256, 256);
    p.fill(circle({128.f, 128.f}, 126.f), Vec4(1.f));
    return p.image();
}

Image ringSprite() {
    Painter p(256, 256);
    p.fill(minus(circle({128.f, 128.f}, 126.f), circle({128.f, 128.f}, 108.f)), Vec4(1.f));
    return p.image();
}

// Opaque at the top fading to clear at the bottom, for a scrim behind text at a screen edge.
Image shadeSprite() {
    Painter p(4, 256);
    p.each([](Vec2 q) { return Vec4(1.f, 1.f, 1.f, smoothstep(0.f, 1.f, q.y / 256.f)); });
    return p.image();
}

// A banner with folded, notched ends (the ends a shade darker).
Image ribbonSprite() {
    const int w = 512, h = 128;
    Painter p(w, h);
    const Vec4 fold(Vec3(0.55f), 1.f), tail(Vec3(0.72f), 1.f);
    p.fill(minus(box({58.f, 54.f}, {52.f, 38.f}, 4.f), triangle({2.f, 96.f}, {2.f, 12.f}, {40.f, 54.f})),
           tail);
    p.fill(
        minus(box({454.f, 54.f}, {52.f, 38.f}, 4.f), triangle({510.f, 96.f}, {510.f, 12.f}, {472.f, 54.f})),
        tail);
    p.fill(box({w * 0.5f, 70.f}, {196.f, 46.f}, 6.f), fold);
    p.fill(box({w * 0.5f, 76.f}, {200.f, 46.f}, 8.f), Vec4(1.f));
    p.fill(box({w * 0.5f, 104.f}, {186.f, 7.f}, 4.f), Vec4(1.f, 1.f, 1.f, 0.5f), 4.f);
    return p.image();
}

// The platform top: large soft tiles with a bright frame round the edge.
Image platformTiles() {
    const int s = 256;
    Painter p(s, s);
    p.each([](Vec2 q) {
        float u = q.x / s, v = q.y / s;
        float tx = fract(u * 8.f), ty = fract(v * 8.f);
        float e = std::min(std::min(tx, 1.f - tx), std::min(ty, 1.f - ty));
        float grout = 0.86f + 0.14f * smoothstep(0.01f, 0.035f, e);
        int ix = int(u * 8.f), iy = int(v * 8.f);
        float tone = ((ix + iy) % 2) ? 0.97f : 0.92f;
        float n = fbm(u, v, 16, 16, 3, 81);
        float edge = std::min(std::min(u, 1.f - u), std::min(v, 1.f - v));
        float frame = edge < 0.035f ? 1.06f : 1.f;
        return Vec4(Vec3(std::min((tone + 0.04f * (n - 0.5f)) * grout * frame, 1.f)), 1.f);
    });
    return p.image();
}

Image grassTexture() {
    const int s = 256;
    Painter p(s, s);
    p.each([](Vec2 q) {
        float n = fbm(q.x / s, q.y / s, 8, 8, 4, 91);
        float blade = hash01(int(q.x), int(q.y), 92);
        return Vec4(Vec3(0.86f + 0.16f * n + 0.04f * blade), 1.f);
    });
    return p.image();
}

// ---- Registration -----------------------------------------------------------------------------

struct Look {
    std::vector<TextureRef> textures;
    std::vector<MaterialRef> materials;
};

TextureRef texture(Look& look, const std::string& name, Image img) {
    auto t = std::make_shared<Texture>(name, std::move(img), true);
    look.textures.push_back(t);
    return t;
}

MaterialRef material(Look& look, const std::string& name, Vec4 colour, float smoothness, TextureRef map = {},
                     Vec4 emission = Vec4(0.f, 0.f, 0.f, 1.f)) {
    auto m = std::make_shared<Material>(name);
    m->setColour(colour);
    m->setSmoothness(smoothness);
    if (map) m->setBaseMap(std::move(map));
    m->setEmission(emission);
    look.materials.push_back(m);
    return m;
}

Look makeLook() {
    Look look;
    TextureRef blocks1, ball1;
    for (int t = 0; t <= 5; ++t) {
        std::string n = std::to_string(t);
        texture(look, "bg" + n, themeSky(t));
        auto b = texture(look, "blocks" + n, themeBlocks(t));
        auto ball = texture(look, "ball" + n, ballSkin(t));
        texture(look, "cannon" + n, cannonPicture(t));
        if (t == 1) blocks1 = b, ball1 = ball;
    }
    texture(look, "button", buttonSprite());
    texture(look, "panel", panelSprite());
    texture(look, "pill", pillSprite());
    texture(look, "circle", circleSprite());
    texture(look, "ring", ringSprite());
    texture(look, "shade", shadeSprite());
    texture(look, "ribbon", ribbonSprite());
    texture(look, "bombIcon", bombIcon());
    texture(look, "pauseIcon", pauseIcon());
    texture(look, "ballIcon", ballIcon());
    texture(look, "starIcon", starIcon());
    texture(look, "backIcon", backIcon());
    texture(look, "playIcon", playIcon());
    auto tiles = texture(look, "platformTop", platformTiles());
    auto grass = texture(look, "grass", grassTexture());

    // Blocks: bright, friendly colours over the theme's face.
    material(look, "Block", rgba(0xf4efe6), 0.3f, blocks1);
    material(look, "BlockRed", rgba(0xff6257), 0.35f, blocks1);
    material(look, "BlockBlue", rgba(0x4fb3ff), 0.35f, blocks1);
    material(look, "BlockYellow", rgba(0xffd23f), 0.35f, blocks1);
    material(look, "BlockGreen", rgba(0x6fd451), 0.35f, blocks1);
    material(look, "BlockOrange", rgba(0xffa040), 0.35f, blocks1);
    material(look, "BlockPurple", rgba(0xb084ff), 0.35f, blocks1);
    auto glass = material(look, "Glass", rgba(0xc4ecff, 0.45f), 0.92f);
    glass->setTransparent(true);
    material(look, "Ball", Vec4(1.f), 0.8f, ball1);
    material(look, "Platform", rgba(0xfaf4ea), 0.15f, tiles);
    material(look, "PlatformTrim", rgba(0x5d6b82), 0.3f);
    material(look, "Ground", rgba(0x8fd37f), 0.05f, grass);
    material(look, "CannonMetal", rgba(0x46536a), 0.75f);
    material(look, "CannonWhite", rgba(0xeef1f7), 0.85f);
    material(look, "CannonWood", rgba(0xe0a46e), 0.2f, engine::render::findTexture("wood"));
    material(look, "Accent", rgba(0xffc935), 0.85f, {}, rgba(0x2a1c00));
    material(look, "AccentRed", rgba(0xf0564b), 0.5f);
    material(look, "AccentBlue", rgba(0x7b5cff), 0.6f);
    material(look, "Cloud", Vec4(1.f, 1.f, 1.f, 0.8f), 0.f, {}, rgba(0x3a4048))->setTransparent(true);
    material(look, "Glow", rgba(0x7ff8ff), 0.9f, {}, rgba(0x3fd8e8));
    return look;
}

}  // namespace

void registerGameLook() {
    // Painted once; later calls put the same textures and materials back under their names, so
    // scenes already holding them keep sharing them.
    static const Look look = makeLook();
    for (auto& t : look.textures) engine::render::registerTexture(t);
    for (auto& m : look.materials) engine::render::registerMaterial(m);
}

}  // namespace game
