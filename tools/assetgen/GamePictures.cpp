// The game's pictures, painted in code from the shape and noise helpers (engine/render/Painter.h,
// TextureGen.h), deterministically. The build writes each as <name>.png for the game to load.
//
// Pictures, by name:
//   bg0..bg5          camera background skies (0 plain, 1 day, 2 sunset, 3 mint, 4 candy, 5 dusk)
//   blocks0..blocks5  block faces in light greys, tinted by the block materials' colours
//                     (0 plain, 1 wood, 2 painted planks, 3 stone bricks, 4 candy stripes, 5 marble)
//   ball0..ball5      cannon-ball skins in full colour (0 plain, 1 iron, 2 sports, 3 beach, 4 candy,
//                     5 gold)
//   cannon0..cannon5  side-view stickers of the five cannons for the info panel (0: a grey one)
//   button, panel, pill, circle, ring, shade, ribbon   white interface shapes, tinted by Image
//   bombIcon, pauseIcon, ballIcon, starIcon, backIcon, playIcon   coloured interface icons
//   lockIcon                                                     a padlock, white for tinting
//   platformTop, grass   the platform's tiles and the ground far below
#include "tools/assetgen/Pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/Painter.h"
#include "engine/render/TextureGen.h"

namespace assetgen {

namespace {

using engine::Vec2;
using engine::Vec3;
using engine::Vec4;
using engine::render::Image;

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
float hash01(int x, int y, uint32_t seed) {
    return engine::render::gen::hash01(uint32_t(x), uint32_t(y), seed);
}

// ---- Shapes and painting ------------------------------------------------------------------

using engine::render::paint::box;
using engine::render::paint::capsule;
using engine::render::paint::circle;
using engine::render::paint::grown;
using engine::render::paint::minus;
using engine::render::paint::moved;
using engine::render::paint::Painter;
using engine::render::paint::rotate;
using engine::render::paint::Shape;
using engine::render::paint::star;
using engine::render::paint::triangle;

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

// A padlock, white for tinting: a shackle over a rounded body with a keyhole.
Image lockIcon() {
    Painter p(256, 256);
    Shape shackle = minus(circle({128.f, 150.f}, 62.f), circle({128.f, 150.f}, 38.f));
    Shape body = minus(box({128.f, 92.f}, {84.f, 64.f}, 18.f), capsule({128.f, 104.f}, {128.f, 74.f}, 11.f));
    for (const Shape* s : {&shackle, &body}) p.fill(moved(*s, {0.f, -6.f}), Vec4(0.f, 0.f, 0.f, 0.2f), 4.f);
    p.fill(shackle, Vec4(Vec3(0.85f), 1.f));
    p.fill(body, Vec4(1.f));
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

// The look of a glass pane laid over every face of a glass block: bright bevelled edges, a faint
// frosting just inside them and two diagonal glints, clear everywhere else, so a pane reads as
// glass against the pale platform whatever the colour beneath it.
Image glassEdges() {
    const int s = 256;
    Painter p(s, s);
    p.each([](Vec2 q) {
        const float fs = float(s);
        float d = std::min(std::min(q.x, q.y), std::min(fs - 1.f - q.x, fs - 1.f - q.y));
        // The glints run from the top left down to the right, one wide, one thin.
        float u = (q.x + (fs - q.y)) / (2.f * fs);
        float glint = 0.5f * (1.f - smoothstep(0.f, 0.05f, std::abs(u - 0.36f))) +
                      0.45f * (1.f - smoothstep(0.f, 0.016f, std::abs(u - 0.47f)));
        float frost = 0.2f * (1.f - smoothstep(14.f, 40.f, d));
        Vec4 c(0.86f, 0.97f, 1.f, std::clamp(glint + frost, 0.f, 1.f));
        // Over it the bevel, bright, and at the very rim a deep sea-green line: the thickness of
        // the glass seen edge-on, which keeps a pane apart from the white behind it.
        auto over = [&c](Vec4 top) {
            float a = top.a + c.a * (1.f - top.a);
            Vec3 rgb = a > 0.f ? (Vec3(top) * top.a + Vec3(c) * c.a * (1.f - top.a)) / a : Vec3(0.f);
            c = Vec4(rgb, a);
        };
        over(Vec4(0.9f, 0.98f, 1.f, 1.f - smoothstep(10.f, 15.f, d)));
        over(Vec4(0.16f, 0.5f, 0.62f, 0.95f * (1.f - smoothstep(3.f, 5.f, d))));
        return c;
    });
    return p.image();
}

// ---- The list -----------------------------------------------------------------------------

}  // namespace

std::vector<Picture> gamePictures() {
    std::vector<Picture> out;
    for (int t = 0; t <= 5; ++t) {
        std::string n = std::to_string(t);
        out.push_back({"bg" + n, [t] { return themeSky(t); }});
        out.push_back({"blocks" + n, [t] { return themeBlocks(t); }});
        out.push_back({"ball" + n, [t] { return ballSkin(t); }});
        out.push_back({"cannon" + n, [t] { return cannonPicture(t); }});
    }
    out.push_back({"button", buttonSprite});
    out.push_back({"panel", panelSprite});
    out.push_back({"pill", pillSprite});
    out.push_back({"circle", circleSprite});
    out.push_back({"ring", ringSprite});
    out.push_back({"shade", shadeSprite});
    out.push_back({"ribbon", ribbonSprite});
    out.push_back({"bombIcon", bombIcon});
    out.push_back({"pauseIcon", pauseIcon});
    out.push_back({"ballIcon", ballIcon});
    out.push_back({"starIcon", starIcon});
    out.push_back({"backIcon", backIcon});
    out.push_back({"playIcon", playIcon});
    out.push_back({"lockIcon", lockIcon});
    out.push_back({"platformTop", platformTiles});
    out.push_back({"grass", grassTexture});
    out.push_back({"glassEdges", glassEdges});
    for (auto& p : settingsPictures()) out.push_back(std::move(p));
    return out;
}

}  // namespace assetgen
