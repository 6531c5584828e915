#include "engine/render/Shape.h"

#include <algorithm>
#include <cmath>

namespace engine::render::paint {

namespace {
constexpr float kShapePi = 3.14159265f;
}  // namespace

Vec2 rotate(Vec2 p, float radians) {
    float c = std::cos(radians), s = std::sin(radians);
    return {c * p.x - s * p.y, s * p.x + c * p.y};
}

Shape circle(Vec2 c, float r) {
    return {[c, r](Vec2 p) { return glm::length(p - c) - r; }, c - Vec2(r), c + Vec2(r)};
}

// A rectangle of half size `half` with rounded corners, turned `degrees` about its centre.
Shape box(Vec2 c, Vec2 half, float radius, float degrees) {
    float a = degrees * kShapePi / 180.f;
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
                float h = std::clamp(glm::dot(pa, ba) / std::max(glm::dot(ba, ba), 1e-6f), 0.f, 1.f);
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

}  // namespace engine::render::paint
