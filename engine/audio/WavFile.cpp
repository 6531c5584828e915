/*
 * Reads a file through SDL into a work buffer, converts it there to 16-bit samples when the format
 * differs, and copies the result into the clip. When an SDL call fails, its message goes into
 * error and no clip is returned.
 */
#include "engine/audio/WavFile.h"

#include <SDL.h>

#include <cstring>

namespace engine::audio {

std::optional<AudioClip> readWav(const std::filesystem::path& file, const std::string& name,
                                 std::string& error) {
    SDL_AudioSpec wav{};
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(file.c_str(), &wav, &data, &length)) {
        error = SDL_GetError();
        return std::nullopt;
    }
    AudioClip clip;
    clip.name = name;
    clip.channels = wav.channels;
    clip.sampleRate = wav.freq;
    SDL_AudioCVT cvt;
    int built =
        SDL_BuildAudioCVT(&cvt, wav.format, wav.channels, wav.freq, AUDIO_S16SYS, wav.channels, wav.freq);
    if (built < 0) {
        error = SDL_GetError();
        SDL_FreeWAV(data);
        return std::nullopt;
    }
    // Conversion happens in place and may need more room than the input, so 1000 bytes with a
    // len_mult of 4 get a 4000-byte buffer.
    std::vector<Uint8> bytes(size_t(length) * size_t(std::max(cvt.len_mult, 1)));
    std::memcpy(bytes.data(), data, length);
    SDL_FreeWAV(data);
    size_t outLength = length;
    if (cvt.needed) {
        cvt.buf = bytes.data();
        cvt.len = int(length);
        if (SDL_ConvertAudio(&cvt) != 0) {
            error = SDL_GetError();
            return std::nullopt;
        }
        outLength = size_t(cvt.len_cvt);
    }
    // The division keeps whole samples only: 4001 bytes give 2000 samples.
    clip.samples.resize(outLength / sizeof(int16_t));
    std::memcpy(clip.samples.data(), bytes.data(), clip.samples.size() * sizeof(int16_t));
    return clip;
}

}  // namespace engine::audio
