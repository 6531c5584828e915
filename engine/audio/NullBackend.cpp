/*
 * Simulates playback without sound: voices are plain records whose position moves only through
 * advance(), and a voice counts as playing for as long as its record exists. One-shots are erased
 * on reaching the clip's length, while loops stay until stop().
 */
#include <algorithm>
#include <cmath>

#include "engine/audio/Backend.h"

namespace engine::audio {

bool NullBackend::start(VoiceId id, const ClipPtr& clip, float gain, bool loop) {
    if (!clip || id == 0) return false;
    // Removes a voice already using this id, so each id has one record and voice() can return the
    // first match.
    stop(id);
    voices_.push_back(Voice{id, clip->name, gain, loop, 0.0, clip->seconds()});
    ++started_;
    return true;
}

void NullBackend::stop(VoiceId id) {
    std::erase_if(voices_, [id](const Voice& v) { return v.id == id; });
}

void NullBackend::setGain(VoiceId id, float gain) {
    for (auto& v : voices_)
        if (v.id == id) v.gain = gain;
}

bool NullBackend::isPlaying(VoiceId id) const {
    return std::any_of(voices_.begin(), voices_.end(), [id](const Voice& v) { return v.id == id; });
}

void NullBackend::hold(VoiceId id, bool held) {
    for (auto& v : voices_)
        if (v.id == id) v.held = held;
}

void NullBackend::advance(float seconds) {
    if (!(seconds > 0.f)) return;  // also ignores NaN
    for (auto& v : voices_) {
        if (v.held) continue;
        v.position += seconds;
        // Wraps a loop: 2.5 s into a 2 s clip becomes 0.5 s. Zero length is left out because fmod
        // by zero gives NaN.
        if (v.loop && v.length > 0.0) v.position = std::fmod(v.position, v.length);
    }
    std::erase_if(voices_, [](const Voice& v) { return !v.loop && v.position >= v.length; });
}

std::optional<NullBackend::Voice> NullBackend::voice(VoiceId id) const {
    for (auto& v : voices_)
        if (v.id == id) return v;
    return std::nullopt;
}

size_t NullBackend::countPlaying(std::string_view clip) const {
    return size_t(
        std::count_if(voices_.begin(), voices_.end(), [clip](const Voice& v) { return v.clip == clip; }));
}

}  // namespace engine::audio
