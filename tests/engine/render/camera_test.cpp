// Screen and world conversions of the camera, and which camera is the main one.
#include <gtest/gtest.h>

#include "RenderTest.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"

using namespace engine;
using namespace engine::render;

namespace {

class CameraTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto& o = world.createObject("Main Camera");
        o.setTag("MainCamera");
        o.transform().setPosition({0, 6, 14});
        o.transform().lookAt({0, 0, 0});
        cam = &o.addComponent<Camera>();
        cam->fieldOfView = 50.f;
        cam->setViewportSize({540, 960});
    }
    World world;
    Camera* cam = nullptr;
};

float distanceToRay(const Ray& r, Vec3 p) {
    Vec3 d = p - r.origin;
    return glm::length(d - r.direction * glm::dot(d, r.direction));
}

}  // namespace

TEST_F(CameraTest, WorldToScreenAndBack) {
    // The point looked at is the middle of the screen, at the camera's distance.
    Vec3 centre = cam->worldToScreenPoint({0, 0, 0});
    EXPECT_NEAR(centre.x, 270.f, 1e-3f);
    EXPECT_NEAR(centre.y, 480.f, 1e-3f);
    EXPECT_NEAR(centre.z, glm::length(Vec3(0, 6, 14)), 1e-4f);

    for (Vec3 p : {Vec3(2, 1, -3), Vec3(-4, 0.5f, 5), Vec3(0, 10, 0), Vec3(3, -1, 8)}) {
        Vec3 s = cam->worldToScreenPoint(p);
        EXPECT_GT(s.z, 0.f);
        Vec3 back = cam->screenToWorldPoint(s);
        EXPECT_NEAR(glm::length(back - p), 0.f, 1e-3f) << p.x << "," << p.y << "," << p.z;
    }
    // Right on screen is right in the world, up is up (origin bottom left).
    EXPECT_GT(cam->worldToScreenPoint({1, 0, 0}).x, centre.x);
    EXPECT_GT(cam->worldToScreenPoint({0, 1, 0}).y, centre.y);
    // Behind the camera the distance is negative.
    EXPECT_LT(cam->worldToScreenPoint({0, 8, 20}).z, 0.f);
}

TEST_F(CameraTest, RayThroughAPixelPassesThroughWhatIsThere) {
    Vec3 target(1.5f, 0.5f, -2.f);
    Vec3 s = cam->worldToScreenPoint(target);
    Ray r = cam->screenPointToRay(Vec2(s));
    EXPECT_NEAR(glm::length(r.direction), 1.f, 1e-5f);
    EXPECT_LT(distanceToRay(r, target), 1e-3f);
    // It starts on the near plane, in front of the camera.
    EXPECT_NEAR(glm::dot(r.origin - cam->transform().position(), cam->transform().forward()), cam->nearClip,
                1e-4f);
    EXPECT_GT(glm::dot(r.direction, cam->transform().forward()), 0.f);
}

TEST_F(CameraTest, WithoutAViewportUsesTheInputScreenSize) {
    cam->setViewportSize({0, 0});
    Vec2 saved = input::current().screenSize();
    input::current().setScreenSize({1080, 1920});
    Vec3 centre = cam->worldToScreenPoint({0, 0, 0});
    input::current().setScreenSize(saved);
    EXPECT_NEAR(centre.x, 540.f, 1e-3f);
    EXPECT_NEAR(centre.y, 960.f, 1e-3f);
}

TEST_F(CameraTest, MainIsTheEnabledCameraOnAnActiveObjectTaggedMainCamera) {
    auto& other = world.createObject("Other");
    auto& untagged = other.addComponent<Camera>();
    EXPECT_EQ(Camera::main(), cam);
    EXPECT_EQ(Camera::main(world), cam);

    cam->setEnabled(false);
    EXPECT_EQ(Camera::main(), nullptr);  // an untagged camera never stands in
    cam->setEnabled(true);

    auto& second = world.createObject("Second");
    second.setTag("MainCamera");
    auto& secondCam = second.addComponent<Camera>();
    cam->gameObject().setActive(false);
    EXPECT_EQ(Camera::main(), &secondCam);
    second.setActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    (void)untagged;
}
