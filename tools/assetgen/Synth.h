// The game's sounds and music, made by code when the game is built: the build writes them as WAV
// files the game loads, and an artist's file of the same name takes the place of one.
//
// Every clip is 44.1 kHz 16-bit and comes out the same on every run. One-shot sounds are mono,
// start and end at silence and peak at about -3 dBFS; the music is a stereo loop whose last
// sample leads straight back into its first.
#pragma once

#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace assetgen::synth {

using engine::audio::AudioClip;

constexpr int kSampleRate = 44100;
constexpr float kPeak = 0.7079f;  // -3 dBFS

// A cannon's voice: its thump falls from highHz to lowHz and dies away in bodyDecay seconds; the
// crack is filtered noise, the boom a band of noise, the rumble low noise.
struct ShotVoice {
    const char* name;
    float highHz, lowHz, bodyDecay, crackCutoff, crack, boomHz, rumble;
};
AudioClip shot(const ShotVoice& voice);       // cannon thump: a falling low sine with a short noisy crack
const std::vector<ShotVoice>& cannonShots();  // "shot" and "shot2" to "shot5", one per cannon
AudioClip hit();                              // wooden knock: a few damped, slightly inharmonic modes
AudioClip empty();                            // out of ammo: a dry double click
AudioClip glass();                            // glass breaking: bright ringing shards over high noise
AudioClip blast();                            // explosion: a deep thump under darkening rumble
AudioClip reward();                           // a rising major arpeggio of bell tones
AudioClip click();                            // a button's press: a short soft tick
AudioClip cleared();                          // a sub-level cleared: two quick rising bells
AudioClip win();                              // a level won: a bright fanfare of bells
AudioClip lose();                             // a level lost: two low notes falling
AudioClip music();  // a cheerful 8-bar loop: lead melody, bass, off-beat chords and soft drums

// The names above, in that order.
const std::vector<std::string_view>& builtinNames();
// All of them; each is synthesized anew.
std::vector<AudioClip> all();

}  // namespace assetgen::synth
