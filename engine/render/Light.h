// The sun: one directional light shining along its object's forward (-Z), with soft shadows, and
// the sky and ground colours of the ambient light around it.
//
//   {"type": "Light", "colour": "#fff1dc", "intensity": 1.1, "shadows": true,
//    "ambientSky": "#cfe4f7", "ambientGround": "#d9c9b0"}
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/render/EnabledList.h"

namespace engine::render {

class Light : public Component {
    TUMBRELIX_COMPONENT(Light)
  public:
    Vec4 colour{1.f, 0.95f, 0.86f, 1.f};
    float intensity = 1.1f;
    bool shadows = true;
    float shadowStrength = 0.75f;  // 0 no darkening .. 1 only ambient light in shadow
    float shadowDistance = 40.f;   // shadows are drawn this far from the camera
    float shadowSoftness = 1.6f;   // filter radius in shadow-map texels
    Vec4 ambientSky{0.80f, 0.88f, 0.97f, 1.f};
    Vec4 ambientGround{0.84f, 0.78f, 0.70f, 1.f};
    float ambientIntensity = 0.45f;

    ~Light() override;

    // The first enabled light of the world, or null (the renderer then uses a soft default sun).
    static Light* main(const World& world);
    Vec3 direction() const;  // unit, the way the light travels

    void onEnable() override { EnabledList<Light>::add(this); }
    void onDisable() override { EnabledList<Light>::remove(this); }
    void onDestroy() override { EnabledList<Light>::remove(this); }

  private:
    template <class>
    friend class EnabledList;
    size_t enabledSlot_ = EnabledList<Light>::kNone;
};

}  // namespace engine::render
