// Canvases and the layout of interface objects.
//
// A Canvas is the root of an interface tree and covers the whole screen. Its CanvasScaler turns
// screen pixels into canvas units: layouts are authored at a reference resolution (1080 x 1920 by
// default) and scaled to the real screen, by width, by height or a logarithmic blend of the two.
// Every interface object below the canvas carries a RectTransform: anchors inside its parent's
// rectangle, a pivot, an offset and a size in canvas units; the object's Transform scale and
// rotation (about Z) apply around the pivot. An object without a RectTransform fills its parent.
#pragma once

#include <array>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

namespace engine::render {
class DrawList2D;
}

namespace engine::ui {

// A 2D affine map: p -> origin + x * p.x + y * p.y.
struct Affine2 {
    Vec2 x{1.f, 0.f};
    Vec2 y{0.f, 1.f};
    Vec2 origin{0.f};

    Vec2 apply(Vec2 p) const { return origin + x * p.x + y * p.y; }
    Affine2 then(const Affine2& local) const {  // this * local
        return {x * local.x.x + y * local.x.y, x * local.y.x + y * local.y.y, apply(local.origin)};
    }
    // Maps a point back; false when the map is degenerate (zero scale).
    bool invert(Vec2 p, Vec2& out) const;
};

// Where one interface object sits: its rectangle in its own units (the pivot at 0) and the map
// from those units to screen pixels.
struct UiNode {
    Affine2 toScreen;
    Vec2 rectMin{0.f};
    Vec2 rectMax{0.f};

    Vec2 size() const { return rectMax - rectMin; }
    // Corners in screen pixels, counter-clockwise from the bottom left.
    std::array<Vec2, 4> corners() const { return cornersOf(rectMin, rectMax); }
    std::array<Vec2, 4> cornersOf(Vec2 min, Vec2 max) const {
        return {toScreen.apply(min), toScreen.apply({max.x, min.y}), toScreen.apply(max),
                toScreen.apply({min.x, max.y})};
    }
    bool contains(Vec2 screenPoint) const;
};

// An axis-aligned rectangle in screen pixels.
struct ScreenRect {
    Vec2 min{0.f};
    Vec2 max{0.f};
    Vec2 size() const { return max - min; }
    Vec2 center() const { return (min + max) * 0.5f; }
};

class RectTransform : public Component {
    TUMBRELIX_COMPONENT(RectTransform)
  public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0.f};
    Vec2 sizeDelta{100.f, 100.f};

    // This object's node inside a parent node (rotation and scale from the Transform).
    UiNode place(const UiNode& parent) const;

    // The node of this object, worked out through its parents up to the canvas.
    UiNode node() const;
    // The bounds of the object's four screen corners, in pixels.
    ScreenRect screenRect() const;
    // The rectangle's size in canvas units (without the Transform's scale).
    Vec2 rectSize() const { return node().size(); }
};

class CanvasScaler : public Component {
    TUMBRELIX_COMPONENT(CanvasScaler)
  public:
    Vec2 referenceResolution{1080.f, 1920.f};
    float matchWidthOrHeight = 0.f;  // 0 follows the width, 1 the height

    // Screen pixels per canvas unit for a screen of that size.
    float scaleFactorFor(Vec2 screen) const;
};

class Canvas : public Component {
    TUMBRELIX_COMPONENT(Canvas)
  public:
    ~Canvas() override;

    int sortOrder = 0;  // canvases draw in this order, lower first; higher ones get touches first

    // The screen in pixels (the input's screen size).
    static Vec2 screenSize();
    // Screen pixels per canvas unit: the CanvasScaler's, or 1 without one.
    float scaleFactor() const { return scaleFactorFor(screenSize()); }
    float scaleFactorFor(Vec2 screen) const;
    // The whole screen in canvas units.
    UiNode rootNode() const { return rootNodeFor(screenSize()); }
    UiNode rootNodeFor(Vec2 screen) const;

    // False for a canvas nested in another: the outer one lays it out, draws it and hit-tests it.
    bool isRoot() const;
    // The root canvas above (or at) an object, or null when it is not under a canvas.
    static Canvas* of(const GameObject& o);

    // Appends every visible graphic of this canvas, in hierarchy order.
    void draw(render::DrawList2D& list, Vec2 screen) const;

    void onEnable() override;
    void onDisable() override;
    void lateUpdate() override;

  private:
    void registerOverlay();
    void unregisterOverlay();
    int overlayId_ = -1;
    int registeredOrder_ = 0;
};

class CanvasGroup : public Component {
    TUMBRELIX_COMPONENT(CanvasGroup)
  public:
    float alpha = 1.f;           // multiplies the alpha of everything below
    bool interactable = true;    // buttons below can be pressed
    bool blocksRaycasts = true;  // graphics below can be hit by the pointer
};

// Works out the node of an object under its canvas: through every RectTransform up the chain.
// Returns false when the object is not under a canvas.
bool nodeOf(const GameObject& o, Vec2 screen, UiNode& out);

}  // namespace engine::ui
