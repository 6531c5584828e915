/*
 * Builds the test video's screen as a tree of interface objects under one root, and keeps
 * references to just the root and the progress fill. Positions are anchor fractions of the parent,
 * so the layout follows the size of the screen. The overlay holds no timing: its owner calls open,
 * feeds setProgress and calls close, while the button merely runs the callback given to open.
 */
#include "platform/ads/TestVideoOverlay.h"

#include <algorithm>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Raycaster.h"
#include "engine/ui/Text.h"

namespace platform {

namespace {

using engine::GameObject;
using engine::Vec2;
using engine::Vec4;

// A child filling the part of its parent between two anchors (fractions of the parent's size).
GameObject& box(engine::World& world, GameObject& parent, const char* name, Vec2 min, Vec2 max) {
    GameObject& o = world.createObject(name, &parent);
    auto& r = o.addComponent<engine::ui::RectTransform>();
    r.anchorMin = min;
    r.anchorMax = max;
    // No size is added to the anchors, so they alone set the rectangle.
    r.sizeDelta = Vec2(0.f);
    return o;
}

engine::ui::Image& fill(GameObject& o, Vec4 colour, bool blocksTouches = false) {
    auto& image = o.addComponent<engine::ui::Image>();
    image.colour = colour;
    image.raycastTarget = blocksTouches;
    return image;
}

engine::ui::Text& label(GameObject& o, const std::string& text, float size, Vec4 colour) {
    auto& t = o.addComponent<engine::ui::Text>();
    t.text = text;
    t.fontSize = size;
    t.bold = true;
    t.alignment = engine::ui::TextAnchor::MiddleCenter;
    t.wrapping = false;
    t.bestFit = true;
    t.colour = colour;
    return t;
}

}  // namespace

void TestVideoOverlay::open(engine::World& world, std::function<void()> onClose) {
    // A second open keeps the overlay that is up, and its onClose is not taken.
    if (isOpen()) return;
    GameObject& root = world.createObject(kObjectName);
    root.dontDestroyOnLoad();
    root.addComponent<engine::ui::Canvas>().sortOrder = kSortOrder;
    auto& scaler = root.addComponent<engine::ui::CanvasScaler>();
    scaler.matchWidthOrHeight = 0.5f;
    root.addComponent<engine::ui::GraphicRaycaster>();
    // The backdrop takes every touch: nothing under the video can be pressed while it shows.
    fill(box(world, root, "Backdrop", {0.f, 0.f}, {1.f, 1.f}), {0.02f, 0.02f, 0.03f, 1.f}, true);

    // The picture: the colour bars of a television test card.
    GameObject& picture = box(world, root, "Picture", {0.04f, 0.36f}, {0.96f, 0.70f});
    static const Vec4 kBars[] = {{0.75f, 0.75f, 0.75f, 1.f}, {0.75f, 0.75f, 0.f, 1.f},
                                 {0.f, 0.75f, 0.75f, 1.f},   {0.f, 0.75f, 0.f, 1.f},
                                 {0.75f, 0.f, 0.75f, 1.f},   {0.75f, 0.f, 0.f, 1.f},
                                 {0.f, 0.f, 0.75f, 1.f}};
    const float n = float(std::size(kBars));
    // Each bar takes an equal share of the picture: of seven, the third (i = 2) runs from 2/7 to
    // 3/7, about 0.286 to 0.429 of the width.
    for (size_t i = 0; i < std::size(kBars); ++i)
        fill(box(world, picture, "Bar", {float(i) / n, 0.f}, {float(i + 1) / n, 1.f}), kBars[i]);
    // These fractions are of the picture, not the screen: 0.34 to 0.66 of a picture from 0.36 to
    // 0.70 is about 0.476 to 0.584 of the screen's height. The title uses the same anchors, so the
    // two must move together.
    fill(box(world, picture, "Band", {0.f, 0.34f}, {1.f, 0.66f}), {0.f, 0.f, 0.f, 0.8f});
    label(box(world, picture, "Title", {0.f, 0.34f}, {1.f, 0.66f}), "TEST VIDEO", 150.f,
          {1.f, 1.f, 1.f, 1.f});
    label(box(world, root, "Caption", {0.f, 0.28f}, {1.f, 0.34f}), "Rewarded video - test mode", 56.f,
          {0.8f, 0.8f, 0.8f, 1.f});

    GameObject& track = box(world, root, "Progress", {0.08f, 0.22f}, {0.92f, 0.245f});
    fill(track, {0.25f, 0.25f, 0.28f, 1.f});
    // Both horizontal anchors start at 0, an empty bar; setProgress moves the right one.
    GameObject& bar = box(world, track, "Fill", {0.f, 0.f}, {0.f, 1.f});
    fill(bar, {1.f, 0.78f, 0.1f, 1.f});

    GameObject& close = box(world, root, kCloseButtonName, {0.84f, 0.91f}, {0.97f, 0.975f});
    fill(close, {0.2f, 0.2f, 0.22f, 1.f}, true);
    auto& button = close.addComponent<engine::ui::Button>();
    button.onClick.addCallback(std::move(onClose));
    label(box(world, close, "Label", {0.f, 0.f}, {1.f, 1.f}), "X", 72.f, {1.f, 1.f, 1.f, 1.f});

    root_ = &root;
    fill_ = &bar;
}

void TestVideoOverlay::setProgress(float progress) {
    if (auto* bar = fill_.get())
        if (auto* r = bar->getComponent<engine::ui::RectTransform>())
            r->anchorMax.x = std::clamp(progress, 0.f, 1.f);
}

void TestVideoOverlay::close(engine::World& world) {
    if (auto* root = root_.get()) {
        root->setActive(false);  // off the screen now; the objects go at the end of the next frame
        world.destroy(*root);
    }
    // Cleared at once, so isOpen is false and a new overlay can open while the old objects still
    // await destruction.
    root_ = {};
    fill_ = {};
}

}  // namespace platform
