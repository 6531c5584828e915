/*
 * Stops a world's time and silences its Master group between a begin and an end, one flag making a
 * repeated begin or an unmatched end do nothing, so neither nests.
 */
#include "platform/ads/PlaybackPause.h"

#include "engine/audio/Engine.h"
#include "engine/core/World.h"
#include "platform/pause/PauseManager.h"

namespace platform {

void PlaybackPause::begin(engine::World& world) {
    if (held_) return;
    held_ = true;
    world.setTimeScale(0.f);
    if (auto* audio = world.system<engine::audio::Engine>())
        audio->mixer().setGroupVolume("Master", engine::audio::AudioMixer::kSilenceDb);
}

void PlaybackPause::end(engine::World& world) {
    if (!held_) return;
    held_ = false;
    PauseManager::apply(world);
}

}  // namespace platform
