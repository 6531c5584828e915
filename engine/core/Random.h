// The one seedable random source: uniform integers in half-open ranges, reals in closed ranges.
#pragma once

#include <cstdint>
#include <string>

namespace engine::random {

void seed(uint64_t s);
uint64_t next();
// Uniform integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
int range(int minInclusive, int maxExclusive);
// Uniform real in [min, max], both ends reachable.
float range(float min, float max);
// Uniform real in [0, 1].
float value();

// The source's whole state, and putting it back: a run played back beside the session draws from
// the same source, and the session must go on drawing what it would have drawn.
std::string state();
void restoreState(const std::string& saved);

}  // namespace engine::random
