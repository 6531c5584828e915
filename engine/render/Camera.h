// The perspective camera the scene is drawn through, and conversions between the screen and the
// world that work with or without a window (bots and tests aim through them headless).
//
//   {"type": "Camera", "fieldOfView": 50, "near": 0.3, "far": 200, "backgroundColour": "#bfe3f7"}
//
// The camera looks along its object's forward (-Z). Screen points are in pixels from the bottom
// left of the screen; their z is the distance in front of the camera along its view direction.
// The screen size is the viewport set on the camera, or else the input's screen size (which the
// platform keeps up to date, headless too).
#pragma once

#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/render/EnabledList.h"

namespace engine::render {

struct Ray {
    Vec3 origin{0.f};
    Vec3 direction{0.f, 0.f, -1.f};  // unit length
    Vec3 point(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
    TUMBRELIX_COMPONENT(Camera)
  public:
    float fieldOfView = 60.f;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000.f;
    Vec4 backgroundColour{0.75f, 0.87f, 0.95f, 1.f};
    // Cameras draw in increasing depth; the first clears the screen, later ones draw on top.
    float depth = 0.f;
    // Distant surfaces fade into the horizon colour of the background between these distances.
    float fogStart = 45.f;
    float fogEnd = 130.f;

    // The camera on the active object tagged "MainCamera" of the current world (the first one with
    // an enabled camera), or null.
    static Camera* main();
    static Camera* main(const World& world);

    // Pixels; a zero size falls back to the input's screen size.
    void setViewportSize(Vec2 pixels) { viewport_ = pixels; }
    Vec2 pixelSize() const;
    float aspect() const;

    Mat4 viewMatrix() const;                         // world to camera
    Mat4 projectionMatrix(float aspectRatio) const;  // OpenGL clip space
    Mat4 projectionMatrix() const { return projectionMatrix(aspect()); }

    // World point to pixels from the bottom left; z is the distance in front of the camera
    // (negative behind it).
    Vec3 worldToScreenPoint(const Vec3& world) const;
    // The same through the world's main camera; nothing when it has none (the automation console's
    // projector).
    static std::optional<Vec3> worldToScreenPointOnMain(World& world, Vec3 point);
    // Pixels plus a distance in front of the camera to the world point there.
    Vec3 screenToWorldPoint(const Vec3& screen) const;
    // The ray from the near plane through a pixel.
    Ray screenPointToRay(Vec2 screen) const;
    Ray screenPointToRay(const Vec3& screen) const { return screenPointToRay(Vec2(screen)); }

    ~Camera() override;
    void onEnable() override { EnabledList<Camera>::add(this); }
    void onDisable() override { EnabledList<Camera>::remove(this); }
    void onDestroy() override { EnabledList<Camera>::remove(this); }

  private:
    template <class>
    friend class EnabledList;
    Vec2 viewport_{0.f};
    size_t enabledSlot_ = EnabledList<Camera>::kNone;
};

}  // namespace engine::render
