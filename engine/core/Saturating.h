// Whole numbers that stop at their bounds instead of wrapping: a counter a player can run up (a balance,
// a level, the score) stays at its largest value rather than turn negative, and a value read from
// outside is held to the range it must keep to.
#pragma once

#include <cstdint>
#include <limits>

namespace engine {

// v held to the bounds of int32.
constexpr int32_t saturateToInt32(int64_t v) noexcept {
    constexpr int64_t lo = std::numeric_limits<int32_t>::min();
    constexpr int64_t hi = std::numeric_limits<int32_t>::max();
    return int32_t(v < lo ? lo : v > hi ? hi : v);
}

// a + b and a - b, held to the bounds of int32 (computed in 64 bits, so never overflowing).
constexpr int32_t saturatingAdd(int32_t a, int32_t b) noexcept {
    return saturateToInt32(int64_t(a) + int64_t(b));
}
constexpr int32_t saturatingSub(int32_t a, int32_t b) noexcept {
    return saturateToInt32(int64_t(a) - int64_t(b));
}

// The closed range an int must keep to.
struct IntRange {
    int32_t min = std::numeric_limits<int32_t>::min();
    int32_t max = std::numeric_limits<int32_t>::max();

    constexpr bool contains(int64_t v) const noexcept { return v >= min && v <= max; }
    constexpr int32_t clamp(int64_t v) const noexcept { return int32_t(v < min ? min : v > max ? max : v); }
    // a + b held to the range.
    constexpr int32_t add(int32_t a, int32_t b) const noexcept { return clamp(int64_t(a) + int64_t(b)); }
};

}  // namespace engine
