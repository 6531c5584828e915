/*
 * Draws every number from one shared 64-bit Mersenne Twister with a fixed default seed, so equal
 * seeds and equal call orders repeat the same sequence.
 */
#include "engine/core/Random.h"

#include <random>
#include <sstream>

namespace engine::random {
namespace {
std::mt19937_64& engine() {
    static std::mt19937_64 e(0x7453u);
    return e;
}
}  // namespace

void seed(uint64_t s) {
    engine().seed(s);
}
uint64_t next() {
    return engine()();
}

int range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Rejection sampling keeps every value equally likely (std distributions differ across libraries).
    const uint64_t span = uint64_t(int64_t(maxExclusive) - int64_t(minInclusive));
    // A multiple of span, so the remainder is unbiased. For span 10 the top six values, from
    // 18446744073709551610 up, are drawn again.
    const uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
    uint64_t r;
    do r = next();
    while (r >= limit);
    return int(int64_t(minInclusive) + int64_t(r % span));
}

float value() {
    constexpr uint32_t kMax = (1u << 24) - 1u;
    // 24 bits fit a float exactly; dividing by kMax makes 1 reachable.
    return float(uint32_t(next() >> 40) & kMax) / float(kMax);
}

std::string state() {
    std::ostringstream out;
    out << engine();
    return out.str();
}

void restoreState(const std::string& saved) {
    std::istringstream in(saved);
    // Parsed into a temporary, so malformed text leaves the source unchanged.
    std::mt19937_64 e;
    if (in >> e) engine() = e;
}

float range(float min, float max) {
    return min + (max - min) * value();
}

}  // namespace engine::random
