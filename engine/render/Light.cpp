/*
 * Describes the directional light's data fields, finds a world's first enabled light through the
 * shared EnabledList, and derives the light's direction from its transform.
 */
#include "engine/render/Light.h"

#include "engine/core/GameObject.h"

namespace engine::render {

TUMBRELIX_DESCRIBE(Light) {
    t.field("colour", &Light::colour);
    t.field("intensity", &Light::intensity);
    t.field("shadows", &Light::shadows);
    t.field("shadowStrength", &Light::shadowStrength);
    t.field("shadowDistance", &Light::shadowDistance);
    t.field("shadowSoftness", &Light::shadowSoftness);
    t.field("ambientSky", &Light::ambientSky);
    t.field("ambientGround", &Light::ambientGround);
    t.field("ambientIntensity", &Light::ambientIntensity);
}

Light::~Light() {
    // Without this, a light destroyed while still listed would leave a dangling pointer in the
    // list.
    EnabledList<Light>::remove(this);
}

Light* Light::main(const World& world) {
    for (Light* l : EnabledList<Light>::all())
        if (&l->world() == &world && l->isActiveAndEnabled()) return l;
    return nullptr;
}

Vec3 Light::direction() const {
    Vec3 d = transform().forward();
    float len = glm::length(d);
    // A forward vector too short to normalise gives straight down instead of a division by zero.
    return len > 1e-6f ? d / len : Vec3(0.f, -1.f, 0.f);
}

}  // namespace engine::render
