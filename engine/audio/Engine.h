// The audio system: the output, the mixer and every voice playing. One per world.
//
// It is added one way, as every engine system is: Engine::of(world) finds the world's audio system
// or adds it. The app opens the output once and hands it over with the first call:
//
//   using engine::audio::Engine;
//   auto& audio = Engine::of(world, Engine::openBackend(/*realDevice=*/!headless));
//
// Components (AudioSource, MusicPlayer, MixerSettings) only look for it, through
// world.system<Engine>(), and do nothing when a world has none: a headless world stays silent.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/Backend.h"
#include "engine/core/Handle.h"
#include "engine/core/World.h"

namespace engine::audio {

struct PlayOptions {
    float volume = 1.f;  // 0..1 before the mixer
    bool loop = false;
    std::string_view group = "Sounds";  // a mixer group; empty or unknown plays through Master
    Handle owner{};                     // the component the voice belongs to, if any
};

struct VoiceInfo {
    VoiceId id = 0;
    std::string clip;
    std::string group;
    Handle owner{};
    float volume = 1.f;  // as asked for
    float gain = 0.f;    // volume through the mixer: what the output was told
    bool loop = false;
    bool held = false;  // its group (or Master) is held
};

class Engine : public System {
    struct Key {
        explicit Key() = default;
    };

  public:
    // Most voices at once; starting one more ends the oldest one-shot.
    static constexpr size_t kMaxVoices = 32;

    // The SDL_mixer output (44.1 kHz stereo) when `realDevice`; otherwise, or when the device does
    // not open, the null output (the failure is one info line in the log).
    static std::unique_ptr<Backend> openBackend(bool realDevice);

    // The audio system of `world`, added on first use with `backend` (null: the null output). A
    // world that has one keeps it, and its output: a backend handed over then is closed, with a
    // warning.
    static Engine& of(World& world, std::unique_ptr<Backend> backend = nullptr);

    // For of() alone, so that a world never gets a second audio system. `world` supplies the real
    // frame time.
    Engine(World& world, std::unique_ptr<Backend> backend, Key);
    ~Engine() override;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Backend& backend() { return *backend_; }
    // The null output, when that is what plays; for tests and tools.
    NullBackend* nullBackend() { return dynamic_cast<NullBackend*>(backend_.get()); }
    AudioMixer& mixer() { return mixer_; }
    const AudioMixer& mixer() const { return mixer_; }

    // Starts a clip; returns its voice, or 0 when nothing starts (an unknown clip warns).
    VoiceId play(std::string_view clip, const PlayOptions& options = {});
    VoiceId play(const ClipPtr& clip, const PlayOptions& options = {});
    void stop(VoiceId voice);
    void stopAll();
    bool isPlaying(VoiceId voice) const;
    void setVolume(VoiceId voice, float volume);  // 0..1; not-a-number is ignored
    void setGroup(VoiceId voice, std::string_view group);
    // Volume through the mixer; 0 for a voice that is not playing.
    float gain(VoiceId voice) const;

    // Holds every voice of a mixer group where it is, and lets them go on again: a paused game
    // holds its sound effects, a window in the background holds everything ("Master"). Voices
    // started into a held group wait too. Holding Master holds Music and Sounds under it.
    void holdGroup(std::string_view group, bool held);
    bool groupHeld(std::string_view group) const;
    bool isHeld(VoiceId voice) const;

    std::vector<VoiceInfo> voices() const;  // oldest first
    size_t voiceCount() const;

    // Moves the output's clock on by this frame's real time and forgets voices that ended.
    void frameEnd() override;

  private:
    struct Voice {
        VoiceId id;
        ClipPtr clip;
        std::string group;
        Handle owner;
        float volume;
        bool loop;
        bool held = false;
    };
    float gainOf(const Voice& v) const;
    bool heldGroupOf(const Voice& v) const;
    std::string routeTo(std::string_view group);
    void regain();
    void forgetEnded();
    Voice* find(VoiceId id);
    const Voice* find(VoiceId id) const;

    World& world_;
    std::unique_ptr<Backend> backend_;
    AudioMixer mixer_;
    std::vector<Voice> voices_;
    VoiceId nextId_ = 1;
    std::unordered_set<std::string> warnedGroups_;
    std::unordered_set<std::string> warnedClips_;
    std::unordered_set<std::string> heldGroups_;
};

}  // namespace engine::audio
