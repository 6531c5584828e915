// A flat textured picture. As the first child of a camera it is that camera's background: a
// full-screen picture behind everything (a sky gradient, say). Anywhere else it is a 1 x 1 quad in
// its object's XY plane, facing +Z, scaled by the transform, blended by alpha.
//
//   {"name": "Sky", "components": [{"type": "SpriteRenderer", "sprite": "sky"}]}
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/render/EnabledList.h"
#include "engine/render/Texture.h"

namespace engine::render {

class Camera;

class SpriteRenderer : public Component {
    TUMBRELIX_COMPONENT(SpriteRenderer)
  public:
    TextureRef sprite;  // null draws plain colour
    Vec4 colour{1.f};
    int sortingOrder = 0;  // among world sprites, lower first

    ~SpriteRenderer() override;

    // The camera this sprite is the background of (drawn only when that camera draws), or null.
    Camera* backgroundOf() const;

    void onEnable() override { EnabledList<SpriteRenderer>::add(this); }
    void onDisable() override { EnabledList<SpriteRenderer>::remove(this); }
    void onDestroy() override { EnabledList<SpriteRenderer>::remove(this); }

  private:
    template <class>
    friend class EnabledList;
    size_t enabledSlot_ = EnabledList<SpriteRenderer>::kNone;
};

}  // namespace engine::render
