// Camera shake: smooth noise with a magnitude, a roughness (how fast it moves), a fade-in and a
// fade-out. Put it on the camera's object; every shake is an offset on top of where the camera
// is, so the camera ends exactly where it was (or where other code moved it meanwhile).
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

namespace platform {

class CameraShake : public engine::Component {
    TUMBRELIX_COMPONENT(CameraShake)
  public:
    // How far a shake of magnitude 1 moves (world units) and turns (degrees) the camera.
    engine::Vec3 positionInfluence{0.15f, 0.15f, 0.f};
    engine::Vec3 rotationInfluence{1.f, 1.f, 1.f};

    // The shaker on the main camera, or the first one in the scene; null when there is none.
    static CameraShake* instance();

    void shakeOnce(float magnitude, float roughness, float fadeIn, float fadeOut);
    int activeShakes() const { return int(shakes_.size()); }
    engine::Vec3 currentOffset() const { return posOffset_; }

    void lateUpdate() override;
    void onDisable() override;

  private:
    struct Shake {
        float magnitude, roughness, fadeIn, fadeOut;
        float age = 0.f;
        float seed;
    };
    void removeOffset();

    std::vector<Shake> shakes_;
    engine::Vec3 posOffset_{0.f};
    engine::Quat rotOffset_{1.f, 0.f, 0.f, 0.f};
    float seedCounter_ = 0.f;
};

// Smooth 1D value noise in [-1, 1].
float smoothNoise(float x);

}  // namespace platform
