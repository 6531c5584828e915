// The sound of a scene object.
//
//   {"type": "AudioSource", "clip": "shot", "volume": 0.8, "loop": false, "playOnAwake": false,
//    "output": "Sounds"}
//
// Talks to the world's audio::Engine and does nothing when the world has none.
#pragma once

#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/Backend.h"
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

namespace engine::audio {

class Engine;

// Plays clips from one object. play() owns a single voice: playing again cuts the last one short.
// One-shots are extra voices that overlap each other and the main voice.
class AudioSource : public Component {
    TUMBRELIX_COMPONENT(AudioSource)
  public:
    ClipRef clip;             // what play() plays
    bool loop = false;        // for play(); one-shots never loop
    bool playOnAwake = true;  // play() whenever the source becomes active and enabled

    // 0..1 (not-a-number is refused); a playing voice follows at once.
    float volume() const { return volume_; }
    void setVolume(float v);
    // The mixer group, "Sounds" unless set; a playing voice moves at once.
    const std::string& output() const { return output_; }
    void setOutput(const std::string& group);

    void play();
    void stop();  // the main voice and every one-shot
    // The main voice (from play()) is sounding.
    bool isPlaying() const;
    VoiceId voice() const { return voice_; }  // the main voice, 0 when none was started
    // A clip by name over whatever else plays, at volume() * volumeScale. Unknown names warn.
    void playOneShot(const std::string& clipName) { playOneShot(clipName, 1.f); }
    void playOneShot(const std::string& clipName, float volumeScale);

    void onEnable() override;
    void onDisable() override;

  private:
    Engine* engine() const;
    void forgetEndedOneShots();

    float volume_ = 1.f;
    std::string output_ = "Sounds";
    VoiceId voice_ = 0;
    std::vector<VoiceId> oneShots_;
};

}  // namespace engine::audio
