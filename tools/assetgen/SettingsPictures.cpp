// The settings' icons, white with a soft shadow like the other interface icons, for the mute
// toggles, the settings buttons and the pause panel's restart:
//   gearIcon                 the settings button
//   musicIcon, musicOffIcon  the music toggle, playing and muted (a red slash)
//   soundIcon, soundOffIcon  the sound toggle, playing and muted (the waves give way to a cross)
//   restartIcon              a round arrow, for starting the sub-level again
#include "tools/assetgen/Pictures.h"

#include <cmath>
#include <functional>
#include <vector>

#include "engine/render/Painter.h"

namespace assetgen {

namespace {

using engine::Vec2;
using engine::Vec4;
using engine::render::Image;
using engine::render::paint::box;
using engine::render::paint::capsule;
using engine::render::paint::circle;
using engine::render::paint::minus;
using engine::render::paint::moved;
using engine::render::paint::Painter;
using engine::render::paint::Shape;
using engine::render::paint::triangle;

constexpr float kPi = 3.14159265f;
const Vec4 kShadow(0.f, 0.f, 0.f, 0.22f);
const Vec4 kWhite(1.f);
const Vec4 kSlash(0.93f, 0.26f, 0.26f, 1.f);

// Every part of an icon with its shadow first, so the parts never shade each other.
void icon(Painter& p, const std::vector<Shape>& parts, Vec4 colour = kWhite) {
    for (auto& s : parts) p.fill(moved(s, {0.f, -6.f}), kShadow, 5.f);
    for (auto& s : parts) p.fill(s, colour);
}

// The union of two shapes.
Shape either(const Shape& a, const Shape& b) {
    auto fa = a.sdf, fb = b.sdf;
    return {[fa, fb](Vec2 q) { return std::min(fa(q), fb(q)); }, glm::min(a.lo, b.lo), glm::max(a.hi, b.hi)};
}

// A band of a ring between two angles (radians, counter-clockwise from +x), with round ends.
Shape arc(Vec2 c, float r, float width, float from, float to) {
    Shape band = minus(circle(c, r + width * 0.5f), circle(c, r - width * 0.5f));
    auto f = band.sdf;
    float mid = (from + to) * 0.5f, half = (to - from) * 0.5f;
    Vec2 a = c + r * Vec2(std::cos(from), std::sin(from)), b = c + r * Vec2(std::cos(to), std::sin(to));
    float cap = width * 0.5f;
    return {[=](Vec2 q) {
                Vec2 d = q - c;
                float ang = std::atan2(d.y, d.x) - mid;
                ang = std::remainder(ang, 2.f * kPi);
                if (std::fabs(ang) <= half) return f(q);
                return std::min(glm::length(q - a), glm::length(q - b)) - cap;
            },
            band.lo, band.hi};
}

std::vector<Shape> notes() {
    return {circle({88.f, 72.f}, 30.f), circle({182.f, 92.f}, 30.f), box({112.f, 138.f}, {9.f, 68.f}, 4.f),
            box({206.f, 158.f}, {9.f, 68.f}, 4.f), box({159.f, 204.f}, {56.f, 16.f}, 4.f, 12.f)};
}

std::vector<Shape> speaker() {
    return {box({62.f, 128.f}, {26.f, 34.f}, 6.f), triangle({70.f, 128.f}, {136.f, 206.f}, {136.f, 50.f})};
}

Image musicIcon() {
    Painter p(256, 256);
    icon(p, notes());
    return p.image();
}

Image musicOffIcon() {
    Painter p(256, 256);
    icon(p, notes(), Vec4(1.f, 1.f, 1.f, 0.55f));
    icon(p, {capsule({44.f, 40.f}, {212.f, 216.f}, 15.f)}, kSlash);
    return p.image();
}

Image soundIcon() {
    Painter p(256, 256);
    auto parts = speaker();
    parts.push_back(arc({120.f, 128.f}, 52.f, 18.f, -0.8f, 0.8f));
    parts.push_back(arc({120.f, 128.f}, 92.f, 18.f, -0.8f, 0.8f));
    icon(p, parts);
    return p.image();
}

Image soundOffIcon() {
    Painter p(256, 256);
    icon(p, speaker(), Vec4(1.f, 1.f, 1.f, 0.55f));
    icon(p, {capsule({160.f, 92.f}, {222.f, 164.f}, 14.f), capsule({160.f, 164.f}, {222.f, 92.f}, 14.f)},
         kSlash);
    return p.image();
}

Image gearIcon() {
    Painter p(256, 256);
    const Vec2 c(128.f, 128.f);
    Shape wheel = circle(c, 76.f);
    for (int i = 0; i < 8; ++i) {
        float deg = 22.5f + 45.f * float(i), rad = deg * kPi / 180.f;
        wheel = either(wheel, box(c + 84.f * Vec2(std::cos(rad), std::sin(rad)), {22.f, 24.f}, 6.f, deg));
    }
    icon(p, {minus(wheel, circle(c, 32.f))});
    return p.image();
}

Image restartIcon() {
    Painter p(256, 256);
    const Vec2 c(128.f, 124.f);
    const float r = 78.f, end = 0.55f * kPi;  // the arrow's head at the top
    Vec2 tip = c + r * Vec2(std::cos(end), std::sin(end));
    icon(p, {arc(c, r, 26.f, end - 1.6f * kPi, end),
             triangle(tip + Vec2(-48.f, 0.f), tip + Vec2(20.f, 42.f), tip + Vec2(20.f, -42.f))});
    return p.image();
}

}  // namespace

std::vector<Picture> settingsPictures() {
    return {{"gearIcon", gearIcon},   {"musicIcon", musicIcon},       {"musicOffIcon", musicOffIcon},
            {"soundIcon", soundIcon}, {"soundOffIcon", soundOffIcon}, {"restartIcon", restartIcon}};
}

}  // namespace assetgen
