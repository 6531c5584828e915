// What an interface object shows: a coloured or textured rectangle (Image) or text (Text, in
// Text.h). Graphics draw into the canvas's 2D list each frame, in hierarchy order.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"

namespace engine::render {
class DrawList2D;
}

namespace engine::ui {

// What a graphic is given to draw itself.
struct DrawContext {
    render::DrawList2D& list;
    float scaleFactor = 1.f;  // screen pixels per canvas unit
    float alpha = 1.f;        // CanvasGroup alpha from above
};

class Graphic : public Component {
    TUMBRELIX_COMPONENT(Graphic)
  public:
    Vec4 colour{1.f};
    bool raycastTarget = true;  // can be hit by the pointer (and so block what is beneath)

    // Set by a Button that uses this graphic for its looks; multiplies colour. Not saved.
    Vec4 tint{1.f};

    virtual void draw(DrawContext& ctx, const UiNode& node) = 0;
    // Whether a screen point falls on this graphic.
    virtual bool hit(const UiNode& node, Vec2 screenPoint) const { return node.contains(screenPoint); }

    // colour * tint * alpha.
    Vec4 finalColour(float alpha) const {
        Vec4 c = colour * tint;
        c.w *= alpha;
        return c;
    }
};

class Image : public Graphic {
    TUMBRELIX_COMPONENT(Image)
  public:
    std::string sprite;           // a texture name (render::findTexture); empty draws plain colour
    bool preserveAspect = false;  // fits the sprite inside the rectangle without stretching it

    void draw(DrawContext& ctx, const UiNode& node) override;
    // The rectangle the sprite fills inside `node` (all of it unless preserveAspect).
    void spriteRect(const UiNode& node, Vec2& min, Vec2& max) const;

  private:
    render::TextureRef texture() const;
    mutable render::TextureRef cached_;
    mutable std::string cachedName_;
    mutable bool warned_ = false;
};

}  // namespace engine::ui
