/*
 * Draws an image as one quad, textured when its named sprite is found and in plain colour
 * otherwise. Image::draw takes the area from spriteRect and the picture from texture(), which
 * share one cached lookup. A fully transparent image leaves before both, so drawing it logs no
 * warning.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/DrawList2D.h"

namespace engine::ui {

TUMBRELIX_DESCRIBE(Graphic) {
    t.field("colour", &Graphic::colour);
    t.field("raycastTarget", &Graphic::raycastTarget);
}

TUMBRELIX_DESCRIBE(Image) {
    t.base(Graphic::staticType());
    t.field("sprite", &Image::sprite);
    t.field("preserveAspect", &Image::preserveAspect);
}

render::TextureRef Image::texture() const {
    if (sprite.empty()) return {};
    // A new name drops the old texture and lets a missing one be reported again.
    if (cachedName_ != sprite) {
        cachedName_ = sprite;
        cached_ = {};
        warned_ = false;
    }
    // Looked up again until found: the texture may be registered after the scene loads.
    if (!cached_) cached_ = render::findTexture(sprite);
    if (!cached_ && !warned_) {
        warned_ = true;
        log::warn("image '{}': no texture named '{}'; drawing plain colour", gameObject().path(), sprite);
    }
    return cached_;
}

void Image::spriteRect(const UiNode& node, Vec2& min, Vec2& max) const {
    min = node.rectMin;
    max = node.rectMax;
    if (!preserveAspect) return;
    render::TextureRef tex = texture();
    if (!tex || tex->width() <= 0 || tex->height() <= 0) return;
    Vec2 size = max - min;
    if (size.x <= 0.f || size.y <= 0.f) return;
    float aspect = float(tex->width()) / float(tex->height());
    // A 200 x 100 rectangle with a square texture gives 2 > 1, so the height limits it: 100 x 100,
    // centred, 50 free on either side.
    Vec2 fit = size.x / size.y > aspect ? Vec2(size.y * aspect, size.y) : Vec2(size.x, size.x / aspect);
    Vec2 mid = (min + max) * 0.5f;
    min = mid - fit * 0.5f;
    max = mid + fit * 0.5f;
}

void Image::draw(DrawContext& ctx, const UiNode& node) {
    Vec4 c = finalColour(ctx.alpha);
    if (c.w <= 0.f) return;
    Vec2 min, max;
    spriteRect(node, min, max);
    // Written as a negation so that NaN bounds are turned away too.
    if (!(max.x > min.x && max.y > min.y)) return;
    auto corners = node.cornersOf(min, max);
    ctx.list.quad(corners.data(), c, texture());
}

}  // namespace engine::ui
