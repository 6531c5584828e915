// Registering the audio module's component types, in one call.
#include "engine/audio/Module.h"

#include "engine/audio/AudioSource.h"
#include "engine/audio/MixerSettings.h"
#include "engine/audio/MusicPlayer.h"

namespace engine::audio {

void registerModule() {
    // A type enters the registry on the first call of staticType(); later calls return it.
    AudioSource::staticType();
    MusicPlayer::staticType();
    MixerSettings::staticType();
}

}  // namespace engine::audio
