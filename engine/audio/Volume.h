// The volume rule the sound components share.
#pragma once

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace engine::audio {

// A volume kept within 0..1; not-a-number is refused and the old volume stays.
inline bool takeVolume(float v, float& into, const char* type) {
    if (std::isnan(v)) {
        log::warn("audio: {} was given a volume that is not a number; it stays at {}", type, into);
        return false;
    }
    into = std::clamp(v, 0.f, 1.f);
    return true;
}

}  // namespace engine::audio
