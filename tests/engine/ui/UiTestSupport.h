// A small interface scene for the tests: a canvas with a scaler and a raycaster, widgets placed
// by anchors, and a pointer driven through the real input queue.
#pragma once

#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Raycaster.h"

namespace uitest {

using namespace engine;
using namespace engine::ui;

inline void setScreen(Vec2 size) {
    input::current().setScreenSize(size);
}

// The references point into world, so world must stay declared first: members are built in
// declaration order, and the initializers of the others use it.
struct UiScene {
    World world;
    GameObject& root;
    Canvas& canvas;
    CanvasScaler& scaler;

    explicit UiScene(Vec2 screen = {1080.f, 1920.f}, float match = 0.5f)
        : root(world.createObject("Root")),
          canvas(root.addComponent<Canvas>()),
          scaler(root.addComponent<CanvasScaler>()) {
        // The input state is shared and outlives a scene, so it is reset here and again in the
        // destructor to keep one test's pointer out of the next.
        input::current().reset();
        setScreen(screen);
        scaler.matchWidthOrHeight = match;
        root.addComponent<GraphicRaycaster>();
    }
    ~UiScene() { input::current().reset(); }

    GameObject& widget(const std::string& name, GameObject* parent, Vec2 anchorMin, Vec2 anchorMax,
                       Vec2 pivot, Vec2 position, Vec2 size) {
        auto& o = world.createObject(name, parent ? parent : &root);
        auto& rt = o.addComponent<RectTransform>();
        rt.anchorMin = anchorMin;
        rt.anchorMax = anchorMax;
        rt.pivot = pivot;
        rt.anchoredPosition = position;
        // This adds to the span between the anchors: with equal anchors it is the size itself,
        // while -200 across a full 1080-unit width leaves 880.
        rt.sizeDelta = size;
        return o;
    }
    // A centred box with an Image.
    Image& box(const std::string& name, GameObject* parent, Vec2 position, Vec2 size) {
        auto& o = widget(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
        return o.addComponent<Image>();
    }

    void frame(float dt = 1.f / 60.f) {
        // Queued pointer events must enter the frame before the world updates.
        input::current().beginFrame();
        world.frame(dt);
    }
    void press(Vec2 at) {
        input::current().pointerMove(at);
        input::current().pointerPress(at);
        frame();
    }
    void release(Vec2 at) {
        input::current().pointerMove(at);
        input::current().pointerRelease(at);
        frame();
    }
    // Down and up get a frame each, so the button sees them separately.
    void tap(Vec2 down, Vec2 up) {
        press(down);
        release(up);
    }
    void run(float seconds, float dt = 1.f / 60.f) {
        // A partial step still runs a whole frame: 0.05 s at 0.02 takes three. dt must be positive
        // or the loop does not end.
        for (float t = 0.f; t < seconds; t += dt) frame(dt);
    }
};

inline ::testing::AssertionResult near(Vec2 a, Vec2 b, float eps = 0.05f) {
    // Straight-line distance, not per axis: 0.04 off on both is about 0.057 and fails.
    if (glm::length(a - b) <= eps) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << a.x << ", " << a.y << ") vs (" << b.x << ", " << b.y << ")";
}

}  // namespace uitest
