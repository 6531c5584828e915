/*
 * Turns a camera component's settings and its object's transform into view and projection
 * matrices, and converts points between screen and world. Both directions share pixelSize() and
 * the clamped field of view, so they agree with each other. Picking builds on
 * screenToWorldPoint(), and the static lookups find the camera by tag in a given or the current
 * world.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"

namespace engine::render {

TUMBRELIX_DESCRIBE(Camera) {
    t.field("fieldOfView", &Camera::fieldOfView);
    // The data names "near" and "far" differ from the members nearClip and farClip; scene files
    // use the data names.
    t.field("near", &Camera::nearClip);
    t.field("far", &Camera::farClip);
    t.field("backgroundColour", &Camera::backgroundColour);
    t.field("depth", &Camera::depth);
    t.field("fogStart", &Camera::fogStart);
    t.field("fogEnd", &Camera::fogEnd);
}

Camera::~Camera() {
    // Also covers a camera destroyed while still listed; remove() does nothing for one that has
    // already left.
    EnabledList<Camera>::remove(this);
}

Camera* Camera::main() {
    World* w = World::currentOrNull();
    return w ? main(*w) : nullptr;
}

Camera* Camera::main(const World& world) {
    for (GameObject* o : world.findAllWithTag("MainCamera"))
        for (Camera* c : o->getComponents<Camera>())
            if (c->isActiveAndEnabled()) return c;
    return nullptr;
}

std::optional<Vec3> Camera::worldToScreenPointOnMain(World& world, Vec3 point) {
    const Camera* cam = main(world);
    if (!cam) return std::nullopt;
    return cam->worldToScreenPoint(point);
}

Vec2 Camera::pixelSize() const {
    Vec2 s = viewport_;
    if (s.x <= 0.f || s.y <= 0.f) s = input::current().screenSize();
    // At least one pixel each way, so the divisions by size here and in the callers never meet
    // zero.
    return Vec2(std::max(s.x, 1.f), std::max(s.y, 1.f));
}

float Camera::aspect() const {
    Vec2 s = pixelSize();
    return s.x / s.y;
}

Mat4 Camera::viewMatrix() const {
    const Transform& t = transform();
    // Built from position and rotation alone, so a scale on the object does not distort the view.
    Mat4 world = glm::translate(Mat4(1.f), t.position()) * glm::mat4_cast(t.rotation());
    return glm::inverse(world);
}

namespace {
// Near and far kept sane so a bad value in a data file cannot break the projection.
void clipPlanes(float nearIn, float farIn, float& n, float& f) {
    n = std::max(nearIn, 1e-3f);
    // Keeps far beyond near: a near of 0.3 with a far of 0.1 gives a far of about 0.3013.
    f = std::max(farIn, n * 1.001f + 1e-3f);
}
float fovRadians(float deg) {
    return glm::radians(std::clamp(deg, 1.f, 179.f));
}
}  // namespace

Mat4 Camera::projectionMatrix(float aspectRatio) const {
    float n, f;
    clipPlanes(nearClip, farClip, n, f);
    return glm::perspective(fovRadians(fieldOfView), aspectRatio > 0.f ? aspectRatio : 1.f, n, f);
}

Vec3 Camera::worldToScreenPoint(const Vec3& world) const {
    Vec2 size = pixelSize();
    Vec4 view = viewMatrix() * Vec4(world, 1.f);
    Vec4 clip = projectionMatrix(size.x / size.y) * view;
    float w = clip.w;
    // A point level with the camera has a w near 0; it is pushed away from zero with its sign
    // kept, so the division stays finite.
    if (std::abs(w) < 1e-6f) w = w < 0.f ? -1e-6f : 1e-6f;
    Vec2 ndc(clip.x / w, clip.y / w);
    return Vec3((ndc.x * 0.5f + 0.5f) * size.x, (ndc.y * 0.5f + 0.5f) * size.y, -view.z);
}

Vec3 Camera::screenToWorldPoint(const Vec3& screen) const {
    Vec2 size = pixelSize();
    float tanHalf = std::tan(fovRadians(fieldOfView) * 0.5f);
    Vec2 ndc(screen.x / size.x * 2.f - 1.f, screen.y / size.y * 2.f - 1.f);
    // screen.z is depth along the view axis, not distance along the ray. At 90 degrees on an 800
    // by 600 screen, (800, 300, 10) gives ndc (1, 0) and a view point of about (13.33, 0, -10).
    Vec3 view(ndc.x * tanHalf * (size.x / size.y) * screen.z, ndc.y * tanHalf * screen.z, -screen.z);
    const Transform& t = transform();
    return t.position() + t.rotation() * view;
}

Ray Camera::screenPointToRay(Vec2 screen) const {
    float n, f;
    clipPlanes(nearClip, farClip, n, f);
    Ray r;
    r.origin = screenToWorldPoint(Vec3(screen, n));
    // A second point one unit deeper under the same pixel; the difference between the two gives
    // the ray's direction.
    Vec3 far = screenToWorldPoint(Vec3(screen, 1.f + n));
    Vec3 dir = far - r.origin;
    float len = glm::length(dir);
    r.direction = len > 0.f ? dir / len : transform().forward();
    return r;
}

}  // namespace engine::render
