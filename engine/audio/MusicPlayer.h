// Background music.
//
//   {"type": "MusicPlayer", "clip": "music", "volume": 0.7}
//
// Talks to the world's audio::Engine and does nothing when the world has none.
#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/audio/Backend.h"
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

namespace engine::audio {

class Engine;

// Background music: loops its clip on the Music group while active and enabled. When another player
// is already looping the same clip (one kept across a scene load), this one stays quiet.
class MusicPlayer : public Component {
    TUMBRELIX_COMPONENT(MusicPlayer)
  public:
    ClipRef clip = ClipRef("music");

    float volume() const { return volume_; }
    void setVolume(float v);

    void play();  // from the top
    void stop();
    bool isPlaying() const;
    VoiceId voice() const { return voice_; }

    void onEnable() override { play(); }
    void onDisable() override { stop(); }

  private:
    Engine* engine() const;

    float volume_ = 1.f;
    VoiceId voice_ = 0;
};

}  // namespace engine::audio
