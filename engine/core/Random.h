// The one seedable random source: uniform integers in half-open ranges, reals in closed ranges.
#pragma once

#include <cstdint>

namespace engine::random {

void seed(uint64_t s);
uint64_t next();
// Uniform integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
int range(int minInclusive, int maxExclusive);
// Uniform real in [min, max], both ends reachable.
float range(float min, float max);
// Uniform real in [0, 1].
float value();

}  // namespace engine::random
