#include "platform/ads/PlaybackPause.h"

#include "engine/audio/Engine.h"
#include "engine/core/World.h"

namespace platform {

namespace {
constexpr const char* kMaster = "Master";
}

void PlaybackPause::begin(engine::World& world) {
    if (held_) return;
    held_ = true;
    timeScale_ = world.time().timeScale;
    world.setTimeScale(0.f);
    muted_ = false;
    if (auto* audio = world.system<engine::audio::Engine>()) {
        auto& mixer = audio->mixer();
        masterDb_ = mixer.groupVolume(kMaster);
        mixer.setGroupVolume(kMaster, engine::audio::AudioMixer::kSilenceDb);
        muted_ = true;
    }
}

void PlaybackPause::end(engine::World& world) {
    if (!held_) return;
    held_ = false;
    world.setTimeScale(timeScale_);
    if (muted_)
        if (auto* audio = world.system<engine::audio::Engine>())
            audio->mixer().setGroupVolume(kMaster, masterDb_);
    muted_ = false;
}

}  // namespace platform
