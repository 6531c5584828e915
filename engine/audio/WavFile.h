// Sound files: a WAV file read into a clip (any PCM or float format SDL reads, converted to 16-bit
// at the file's own rate and channel count).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "engine/audio/AudioClip.h"

namespace engine::audio {

// The clip, named `name`; nothing with `error` saying why when the file cannot be read.
std::optional<AudioClip> readWav(const std::filesystem::path& file, const std::string& name,
                                 std::string& error);

}  // namespace engine::audio
