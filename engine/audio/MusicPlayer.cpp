/*
 * Keeps at most one looping voice in the audio system and remembers it by id, with 0 for none.
 * Enabling the component starts the voice and disabling it stops the voice. A volume set in
 * between is stored for the next start and also sent to the running voice.
 */
#include "engine/audio/MusicPlayer.h"

#include "engine/audio/Engine.h"
#include "engine/audio/Volume.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine::audio {

TUMBRELIX_DESCRIBE(MusicPlayer) {
    t.field("clip", &MusicPlayer::clip);
    t.property<float>("volume", &MusicPlayer::volume, &MusicPlayer::setVolume);
    t.method("Play", &MusicPlayer::play);
    t.method("Stop", &MusicPlayer::stop);
}

Engine* MusicPlayer::engine() const {
    return world().system<Engine>();
}

void MusicPlayer::setVolume(float v) {
    if (!takeVolume(v, volume_, "MusicPlayer")) return;
    if (Engine* e = voice_ ? engine() : nullptr) e->setVolume(voice_, volume_);
}

void MusicPlayer::play() {
    Engine* e = engine();
    if (!e) return;
    // The old voice ends first, so a repeated call restarts the tune, even if the search below
    // then leaves this player silent.
    e->stop(voice_);
    voice_ = 0;
    // A player kept across a scene load meets the scene's own copy: the tune already running goes on.
    for (MusicPlayer* other : world().findObjectsOfType<MusicPlayer>(true))
        if (other != this && other->isPlaying() && other->clip == clip) return;
    if (ClipPtr c = clip.get())
        voice_ = e->play(c, {volume_, true, "Music", handle()});
    else if (!clip.empty())
        e->play(clip.name);  // warns about the unknown name
}

void MusicPlayer::stop() {
    if (Engine* e = engine()) e->stop(voice_);
    voice_ = 0;
}

bool MusicPlayer::isPlaying() const {
    Engine* e = voice_ ? engine() : nullptr;
    return e && e->isPlaying(voice_);
}

}  // namespace engine::audio
