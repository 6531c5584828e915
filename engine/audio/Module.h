// The audio module's one entry point for start-up: its component types.
#pragma once

namespace engine::audio {

// Registers AudioSource, MusicPlayer and MixerSettings for scene files and the console. Safe to
// call more than once.
void registerModule();

}  // namespace engine::audio
