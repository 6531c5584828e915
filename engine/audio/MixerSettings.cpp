/*
 * Passes the parameter list to the world's mixer, once when the object wakes and again whenever
 * Apply is called by name.
 */
#include "engine/audio/MixerSettings.h"

#include "engine/audio/Engine.h"
#include "engine/core/World.h"

namespace engine::audio {

TUMBRELIX_DESCRIBE(MixerSettings) {
    t.field("parameters", &MixerSettings::parameters);
    t.method("Apply", &MixerSettings::apply);
}

void MixerSettings::apply() {
    if (Engine* e = world().system<Engine>()) e->mixer().setExposed(parameters);
}

}  // namespace engine::audio
