// The mixer's exposed volumes, named in scene data.
//
//   {"type": "MixerSettings", "parameters": [{"parameter": "MusicVolume", "group": "Music"},
//                                            {"parameter": "SoundsVolume", "group": "Sounds"}]}
//
// Does nothing when the world has no audio::Engine.
#pragma once

#include <vector>

#include "engine/audio/AudioMixer.h"
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

namespace engine::audio {

// The names the mixer's volumes are exposed under, set from scene data when the object wakes.
class MixerSettings : public Component {
    TUMBRELIX_COMPONENT(MixerSettings)
  public:
    std::vector<ExposedParameter> parameters = AudioMixer::defaultParameters();

    void awake() override { apply(); }
    // Replaces the mixer's exposed parameters with `parameters`.
    void apply();
};

}  // namespace engine::audio
