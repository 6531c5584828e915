// The ranges the stored progress counters keep to. Every change to one stops at its range's ends instead
// of wrapping, and a stored value outside it (a save changed by hand, or written by a build that let a
// counter wrap) is read clamped, with a warning naming the key.
#pragma once

#include <limits>

#include "engine/core/Saturating.h"

namespace game::counters {

// "Score", "BestScore", "IAPBalls", "IAPBomb", "TimesLaunched".
inline constexpr engine::IntRange kCount{0, std::numeric_limits<int>::max()};
// "LevelSet" (a stored value below 1 is repaired to 1 at start).
inline constexpr engine::IntRange kLevel{1, std::numeric_limits<int>::max()};

}  // namespace game::counters
