// Where voices are heard: the sound device (SDL_mixer, opened by audio::Engine::openBackend) or the
// null output used headless and in tests, which plays nothing but keeps track of every voice.
//
// The engine hands out voice ids (never 0) and tells the output the final linear gain of each
// voice, 0..1, with source volume and mixer groups already applied.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine::audio {

using VoiceId = uint32_t;

class Backend {
  public:
    virtual ~Backend() = default;

    virtual std::string_view name() const = 0;
    // True when voices reach a real device.
    virtual bool audible() const = 0;
    // Starts a voice; false when the output has no room for it (nothing starts then).
    virtual bool start(VoiceId id, const ClipPtr& clip, float gain, bool loop) = 0;
    virtual void stop(VoiceId id) = 0;
    virtual void setGain(VoiceId id, float gain) = 0;
    virtual bool isPlaying(VoiceId id) const = 0;
    // Holds a voice where it is (true) or lets it go on (false); a held voice still counts as playing.
    virtual void hold(VoiceId /*id*/, bool /*held*/) {}
    // Moves the output's clock on by `seconds` of real time. A device keeps its own clock and
    // ignores this; the null output ends one-shot voices when their clip has run out.
    virtual void advance(float /*seconds*/) {}
};

// Plays nothing; records what would be heard.
class NullBackend : public Backend {
  public:
    struct Voice {
        VoiceId id = 0;
        std::string clip;
        float gain = 0.f;
        bool loop = false;
        double position = 0.0;  // seconds into the clip
        double length = 0.0;    // the clip's length in seconds
        bool held = false;      // stands still at `position`
    };

    std::string_view name() const override { return "null"; }
    bool audible() const override { return false; }
    bool start(VoiceId id, const ClipPtr& clip, float gain, bool loop) override;
    void stop(VoiceId id) override;
    void setGain(VoiceId id, float gain) override;
    bool isPlaying(VoiceId id) const override;
    void hold(VoiceId id, bool held) override;
    void advance(float seconds) override;

    // Voices now playing, oldest first.
    const std::vector<Voice>& voices() const { return voices_; }
    std::optional<Voice> voice(VoiceId id) const;
    // Voices playing this clip.
    size_t countPlaying(std::string_view clip) const;
    // Every voice ever started, for checking what a sequence of events asked for.
    uint64_t startedCount() const { return started_; }

  private:
    std::vector<Voice> voices_;
    uint64_t started_ = 0;
};

}  // namespace engine::audio
