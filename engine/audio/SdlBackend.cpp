// The sound device through SDL_mixer: one mixer channel per voice, clips converted once to the
// device format and kept as chunks.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/audio/Backend.h"
#include "engine/audio/Engine.h"
#include "engine/core/Log.h"

namespace engine::audio {

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kBufferFrames = 1024;
// More mixer channels than voices: a stopped voice keeps its channel for a few milliseconds while it
// fades out, so that cutting a sound does not click.
constexpr int kMixChannels = int(Engine::kMaxVoices) + 16;
constexpr int kStopFadeMs = 8;

bool g_deviceOpen = false;  // SDL_mixer has one device per process
// After a device fails to open SDL's audio stays up until the process ends: shutting it down waits
// for SDL's device-watch thread to notice (up to a tenth of a second, all of it on the start-up
// path of a machine without a sound card), and the next attempt can use it as it is.
bool g_audioLeftUp = false;

class SdlBackend : public Backend {
  public:
    // Opens the device; on failure returns null and says why.
    static std::unique_ptr<SdlBackend> open(std::string& why) {
        if (g_deviceOpen) {
            why = "the sound device is already open";
            return nullptr;
        }
        if (!g_audioLeftUp && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            why = SDL_GetError();
            return nullptr;
        }
        g_audioLeftUp = false;
        if (Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, kChannels, kBufferFrames, nullptr, 0) != 0) {
            why = Mix_GetError();
            g_audioLeftUp = true;
            return nullptr;
        }
        auto b = std::unique_ptr<SdlBackend>(new SdlBackend());
        Mix_QuerySpec(&b->rate_, &b->format_, &b->channels_);
        Mix_AllocateChannels(kMixChannels);
        Mix_Volume(-1, MIX_MAX_VOLUME);
        b->channelVoice_.assign(size_t(kMixChannels), 0);
        g_deviceOpen = true;
        const char* driver = SDL_GetCurrentAudioDriver();
        log::info("audio: sound device open ({}, {} Hz, {} channels)", driver ? driver : "unknown", b->rate_,
                  b->channels_);
        return b;
    }

    ~SdlBackend() override {
        Mix_HaltChannel(-1);
        for (auto& [clip, sound] : sounds_) freeSound(sound);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_deviceOpen = false;
    }

    std::string_view name() const override { return "SDL_mixer"; }
    bool audible() const override { return true; }

    bool start(VoiceId id, const ClipPtr& clip, float gain, bool loop) override {
        if (!clip || id == 0) return false;
        Mix_Chunk* chunk = chunkFor(clip);
        if (!chunk) return false;
        int channel = freeChannel();
        if (channel < 0) return false;
        // The volume goes on before the sound so the first buffer is already at the right level.
        Mix_Volume(channel, volumeOf(gain));
        if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) {
            log::warn("audio: '{}' did not start: {}", clip->name, Mix_GetError());
            return false;
        }
        voiceChannel_.erase(channelVoice_[size_t(channel)]);
        channelVoice_[size_t(channel)] = id;
        voiceChannel_[id] = channel;
        return true;
    }

    void stop(VoiceId id) override {
        auto it = voiceChannel_.find(id);
        if (it == voiceChannel_.end()) return;
        if (channelVoice_[size_t(it->second)] == id && Mix_Playing(it->second)) {
            // A paused channel would never finish its fade.
            if (Mix_Paused(it->second))
                Mix_HaltChannel(it->second);
            else
                Mix_FadeOutChannel(it->second, kStopFadeMs);
        }
        voiceChannel_.erase(it);
    }

    void setGain(VoiceId id, float gain) override {
        int channel = channelOf(id);
        if (channel >= 0) Mix_Volume(channel, volumeOf(gain));
    }

    bool isPlaying(VoiceId id) const override { return channelOf(id) >= 0; }

    // A paused channel still counts as playing for Mix_Playing, so the voice keeps its channel.
    void hold(VoiceId id, bool held) override {
        int channel = channelOf(id);
        if (channel < 0) return;
        if (held)
            Mix_Pause(channel);
        else
            Mix_Resume(channel);
    }

  private:
    struct Sound {
        ClipPtr clip;  // kept so the key stays this clip
        Uint8* data = nullptr;
        Mix_Chunk* chunk = nullptr;
    };

    SdlBackend() = default;

    static int volumeOf(float gain) {
        if (!(gain > 0.f)) return 0;
        return std::clamp(int(std::lround(gain * MIX_MAX_VOLUME)), 0, MIX_MAX_VOLUME);
    }

    static void freeSound(Sound& s) {
        if (s.chunk) Mix_FreeChunk(s.chunk);  // halts any channel still playing it
        SDL_free(s.data);
        s = {};
    }

    // The channel playing this voice now, or -1.
    int channelOf(VoiceId id) const {
        auto it = voiceChannel_.find(id);
        if (it == voiceChannel_.end()) return -1;
        int ch = it->second;
        return channelVoice_[size_t(ch)] == id && Mix_Playing(ch) ? ch : -1;
    }

    // A silent channel, or else one still fading out a stopped voice (cut short now).
    int freeChannel() {
        for (int ch = 0; ch < kMixChannels; ++ch)
            if (!Mix_Playing(ch)) return ch;
        for (int ch = 0; ch < kMixChannels; ++ch)
            if (channelOf(channelVoice_[size_t(ch)]) != ch) {
                Mix_HaltChannel(ch);
                return ch;
            }
        return -1;
    }

    // The clip in the device's format, converted on first use.
    Mix_Chunk* chunkFor(const ClipPtr& clip) {
        auto it = sounds_.find(clip.get());
        if (it != sounds_.end()) return it->second.chunk;
        // Drop sounds of clips nobody holds any more (replaced in the registry, nothing playing them).
        for (auto i = sounds_.begin(); i != sounds_.end();) {
            if (i->second.clip.use_count() == 1) {
                freeSound(i->second);
                i = sounds_.erase(i);
            } else {
                ++i;
            }
        }
        SDL_AudioCVT cvt;
        if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, Uint8(clip->channels), clip->sampleRate, format_,
                              Uint8(channels_), rate_) < 0) {
            log::warn("audio: '{}' cannot be converted for the device: {}", clip->name, SDL_GetError());
            return nullptr;
        }
        cvt.len = int(clip->samples.size() * sizeof(int16_t));
        size_t capacity = size_t(cvt.len) * size_t(std::max(cvt.len_mult, 1));
        auto* data = static_cast<Uint8*>(SDL_malloc(capacity));
        if (!data) {
            log::warn("audio: out of memory converting '{}'", clip->name);
            return nullptr;
        }
        std::memcpy(data, clip->samples.data(), size_t(cvt.len));
        Uint32 length = Uint32(cvt.len);
        if (cvt.needed) {
            cvt.buf = data;
            if (SDL_ConvertAudio(&cvt) != 0) {
                log::warn("audio: '{}' cannot be converted for the device: {}", clip->name, SDL_GetError());
                SDL_free(data);
                return nullptr;
            }
            length = Uint32(cvt.len_cvt);
        }
        Mix_Chunk* chunk = Mix_QuickLoad_RAW(data, length);
        if (!chunk) {
            log::warn("audio: '{}' cannot be loaded into the mixer: {}", clip->name, Mix_GetError());
            SDL_free(data);
            return nullptr;
        }
        sounds_.emplace(clip.get(), Sound{clip, data, chunk});
        return chunk;
    }

    int rate_ = kRate;
    Uint16 format_ = AUDIO_S16SYS;
    int channels_ = kChannels;
    std::unordered_map<const AudioClip*, Sound> sounds_;
    std::vector<VoiceId> channelVoice_;              // voice last started on each channel
    std::unordered_map<VoiceId, int> voiceChannel_;  // live voices' channels
};

}  // namespace

std::unique_ptr<Backend> Engine::openBackend(bool realDevice) {
    if (!realDevice) return std::make_unique<NullBackend>();
    std::string why;
    if (auto device = SdlBackend::open(why)) return device;
    log::info("audio: no sound device ({}); the game runs silent", why);
    return std::make_unique<NullBackend>();
}

}  // namespace engine::audio
