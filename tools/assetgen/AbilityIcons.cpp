// The ability icons, printed on the faces of the block that carries an ability. A block is about
// 40 pixels tall on screen at the game camera's distance, so each icon is one bold badge: a disc in
// the ability's colour inside a thick white ring, with a single white symbol outlined in ink.
//
//   abilitySpread   three balls fanning out          (cyan)
//   abilityHeavy    a weight with a handle            (violet)
//   abilityBlast    a burst                           (orange)
//   abilityBounce   a ball over a bouncing zigzag     (green)
#include "tools/assetgen/Pictures.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/render/Painter.h"

namespace assetgen {

namespace {

using engine::Vec2;
using engine::Vec3;
using engine::Vec4;
using engine::render::Image;
using namespace engine::render::paint;

Vec4 rgba(uint32_t c, float a = 1.f) {
    return Vec4(Vec3(float((c >> 16) & 255u), float((c >> 8) & 255u), float(c & 255u)) / 255.f, a);
}

const Vec4 kInk = rgba(0x1a2030);
const Vec4 kWhite(1.f);

// The badge every icon sits on; the block's own face shows only in the corners.
Painter badge(uint32_t colour) {
    Painter p(256, 256);
    const Vec2 c(128.f, 128.f);
    p.fill(circle(c, 124.f), kInk);
    p.fill(circle(c, 116.f), kWhite);
    p.fill(circle(c, 96.f), [colour](Vec2 q) {
        // A little light from the top keeps the disc from reading as a flat sticker.
        float t = std::clamp((q.y - 32.f) / 192.f, 0.f, 1.f);
        Vec4 base = rgba(colour);
        return Vec4(Vec3(base) * (0.78f + 0.3f * t), 1.f);
    });
    return p;
}

// A white symbol with an ink outline round all its pieces.
void symbol(Painter& p, const std::vector<Shape>& pieces, float outline = 9.f) {
    for (auto& s : pieces) p.fill(grown(s, outline), kInk);
    for (auto& s : pieces) p.fill(s, kWhite);
}

Image spreadIcon() {
    Painter p = badge(0x16b8e8);
    const Vec2 from(128.f, 58.f);
    std::vector<Shape> k;
    for (Vec2 to : {Vec2(64.f, 142.f), Vec2(128.f, 176.f), Vec2(192.f, 142.f)}) {
        k.push_back(capsule(from, from + (to - from) * 0.6f, 9.f));
        k.push_back(circle(to, 21.f));
    }
    symbol(p, k);
    return p.image();
}

Image heavyIcon() {
    Painter p = badge(0x8a4cf0);
    std::vector<Shape> k;
    // A kettlebell: a handle ring over a round body.
    k.push_back(minus(circle({128.f, 154.f}, 46.f), circle({128.f, 162.f}, 25.f)));
    k.push_back(circle({128.f, 100.f}, 56.f));
    symbol(p, k);
    p.fill(box({128.f, 96.f}, {24.f, 8.f}, 4.f), kInk);
    return p.image();
}

Image blastIcon() {
    Painter p = badge(0xf06a10);
    // A burst: spikes of two lengths round a core.
    const Vec2 c(128.f, 128.f);
    std::vector<Shape> k{circle(c, 46.f)};
    const int spikes = 10;
    for (int i = 0; i < spikes; ++i) {
        float a = float(i) * 6.2831853f / float(spikes);
        float len = i % 2 ? 70.f : 88.f;
        Vec2 tip = c + rotate({len, 0.f}, a), side = rotate({0.f, 20.f}, a);
        k.push_back(triangle(c + side, c - side, tip));
    }
    symbol(p, k, 8.f);
    p.fill(circle(c, 26.f), rgba(0xffd23f));
    return p.image();
}

Image bounceIcon() {
    Painter p = badge(0x3cc44a);
    std::vector<Shape> k;
    const Vec2 a(50.f, 150.f), b(82.f, 74.f), c(116.f, 134.f), d(148.f, 80.f);
    k.push_back(capsule(a, b, 9.f));
    k.push_back(capsule(b, c, 9.f));
    k.push_back(capsule(c, d, 9.f));
    k.push_back(circle({182.f, 146.f}, 28.f));
    symbol(p, k);
    return p.image();
}

}  // namespace

std::vector<Picture> abilityPictures() {
    return {{"abilitySpread", spreadIcon},
            {"abilityHeavy", heavyIcon},
            {"abilityBlast", blastIcon},
            {"abilityBounce", bounceIcon}};
}

}  // namespace assetgen
