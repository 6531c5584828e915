/*
 * Plays sounds for one object by asking the world's audio engine and remembering the voice ids it
 * gets back: one for the main voice and a list for one-shots. Enabling may start the main voice,
 * and disabling stops everything. The ids may outlive their voices, since the engine ignores an id
 * it no longer holds.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/Engine.h"
#include "engine/audio/Volume.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine::audio {

namespace {
// NaN is handled apart because std::clamp would pass it through.
float clampVolume(float v) {
    return std::isnan(v) ? 0.f : std::clamp(v, 0.f, 1.f);
}
}  // namespace

TUMBRELIX_DESCRIBE(AudioSource) {
    t.field("clip", &AudioSource::clip);
    t.property<float>("volume", &AudioSource::volume, &AudioSource::setVolume);
    t.field("loop", &AudioSource::loop);
    t.field("playOnAwake", &AudioSource::playOnAwake);
    t.property<std::string>("output", &AudioSource::output, &AudioSource::setOutput);
    t.method("Play", &AudioSource::play);
    t.method("Stop", &AudioSource::stop);
    t.method("PlayOneShot",
             static_cast<void (AudioSource::*)(const std::string&)>(&AudioSource::playOneShot));
}

Engine* AudioSource::engine() const {
    return world().system<Engine>();
}

void AudioSource::setVolume(float v) {
    if (!takeVolume(v, volume_, "AudioSource")) return;
    // One-shots keep the level they started at, as they were asked for as a scale of the old one.
    if (Engine* e = voice_ ? engine() : nullptr) e->setVolume(voice_, volume_);
}

// The name is stored as given; the engine sends voices of an unknown group through Master. Unlike
// a volume change, this reaches running one-shots too.
void AudioSource::setOutput(const std::string& group) {
    output_ = group;
    if (Engine* e = engine()) {
        e->setGroup(voice_, output_);
        for (VoiceId v : oneShots_) e->setGroup(v, output_);
    }
}

void AudioSource::play() {
    Engine* e = engine();
    if (!e) return;
    e->stop(voice_);
    // Cleared before the clip is looked up, so a missing clip leaves no stale main voice behind.
    voice_ = 0;
    ClipPtr c = clip.get();
    if (!c) {
        if (!clip.empty()) e->play(clip.name);  // warns about the unknown name
        return;
    }
    voice_ = e->play(c, {volume_, loop, output_, handle()});
}

void AudioSource::stop() {
    Engine* e = engine();
    if (!e) return;
    e->stop(voice_);
    voice_ = 0;
    for (VoiceId v : oneShots_) e->stop(v);
    oneShots_.clear();
}

// voice_ stays set after the clip has run out, so the engine has to be asked.
bool AudioSource::isPlaying() const {
    Engine* e = voice_ ? engine() : nullptr;
    return e && e->isPlaying(voice_);
}

// Run before each new one-shot, so the list does not grow with every shot ever fired.
void AudioSource::forgetEndedOneShots() {
    Engine* e = engine();
    std::erase_if(oneShots_, [e](VoiceId v) { return !e || !e->isPlaying(v); });
}

void AudioSource::playOneShot(const std::string& clipName, float volumeScale) {
    Engine* e = engine();
    if (!e) return;
    forgetEndedOneShots();
    // A source at 0.8 with a scale of 0.5 plays at 0.4. A scale above 1 counts as 1, so a one-shot
    // is never louder than the source's volume.
    VoiceId v = e->play(clipName, {volume_ * clampVolume(volumeScale), false, output_, handle()});
    if (v) oneShots_.push_back(v);
}

void AudioSource::onEnable() {
    if (playOnAwake && !clip.empty()) play();
}

void AudioSource::onDisable() {
    stop();
}

}  // namespace engine::audio
