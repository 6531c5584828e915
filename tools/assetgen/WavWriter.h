// Writes a clip as a 16-bit PCM WAV file, replacing the file only once it is complete.
#pragma once

#include <filesystem>
#include <string>

#include "engine/audio/AudioClip.h"

namespace assetgen {

bool writeWav(const std::filesystem::path& file, const engine::audio::AudioClip& clip, std::string& error);

}  // namespace assetgen
