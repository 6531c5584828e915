// Shapes as signed distances in pixels (negative inside), each with the pixel box it can cover:
// the outlines a Painter fills, anti-aliased, for pictures drawn in code.
#pragma once

#include <functional>

#include "engine/core/Math.h"

namespace engine::render::paint {

struct Shape {
    std::function<float(Vec2)> sdf;
    Vec2 lo{0.f}, hi{0.f};
};

Vec2 rotate(Vec2 p, float radians);

Shape circle(Vec2 c, float r);
// A rectangle of half size `half` with rounded corners, turned `degrees` about its centre.
Shape box(Vec2 c, Vec2 half, float radius, float degrees = 0.f);
Shape capsule(Vec2 a, Vec2 b, float r);
// A triangle (either winding).
Shape triangle(Vec2 a, Vec2 b, Vec2 c);
// A five-pointed star, one point up; `inner` is the notch depth (0.4 reads as a classic star).
Shape star(Vec2 c, float r, float inner);

Shape grown(const Shape& s, float by);
Shape moved(const Shape& s, Vec2 by);
// The part of `a` outside `b`.
Shape minus(const Shape& a, const Shape& b);

}  // namespace engine::render::paint
