// A mute toggle for the music or for the sound effects, on an interface button. The level lives in
// the protected store under "MusicVolume" or "SoundsVolume" (whole decibels) and goes to the mixer
// parameter of the same name; two pictures on the button show whether the channel plays.
//
// The mixer is the world's audio system's (there is one per world), so the button needs no
// reference to it; in a world without audio the levels are still stored and the pictures follow.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Reflect.h"

namespace game {

enum class AudioControlTypes { Music = 0, Sound = 1 };

class SoundControlButton : public engine::Component {
    TUMBRELIX_COMPONENT(SoundControlButton)
  public:
    AudioControlTypes controlType = AudioControlTypes::Music;
    engine::ObjectRef normalButtonSprite;  // shown while the channel plays
    engine::ObjectRef mutedButtonSprite;   // shown while it is muted
    std::string audioLabel;                // set at start from controlType

    static constexpr int kMutedLevel = -80;
    static constexpr int kNormalLevel = 0;

    // The store key and mixer parameter of a channel.
    static const char* labelOf(AudioControlTypes type);
    // The stored level of a channel, put on the mixer of `world` (when it has one).
    static int applyStoredLevel(engine::World& world, const std::string& label);

    void start() override;
    void ToggleAudio();
    void RefreshButton();

  private:
    void ToggleAudioControl(const std::string& label);
    bool IsMuted(int level) const { return level == _mutedLevel; }
    void ToggleSprites(bool muted);

    int _mutedLevel = kMutedLevel;
    int _normalLevel = kNormalLevel;
};

}  // namespace game

TUMBRELIX_ENUM_NAMES(game::AudioControlTypes, {game::AudioControlTypes::Music, "Music"},
                     {game::AudioControlTypes::Sound, "Sound"})
