/*
 * Computes easing curves in closed form and finds them by name. The input is clamped first, so a
 * time outside the leg gives the value at the nearer end.
 */
#include "platform/tweening/Easing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

float ease(Ease curve, float t) {
    t = std::clamp(t, 0.f, 1.f);
    constexpr float kHalfPi = std::numbers::pi_v<float> / 2.f;
    switch (curve) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return t * (2.f - t);
        case Ease::InOutQuad:
            // Two parabolas that meet at 0.5: an input of 0.25 gives 0.125, and 0.75 gives 0.875.
            return t < 0.5f ? 2.f * t * t : 1.f - 2.f * (1.f - t) * (1.f - t);
        case Ease::InSine:
            return 1.f - std::cos(t * kHalfPi);
        case Ease::OutSine:
            return std::sin(t * kHalfPi);
        case Ease::InOutSine:
            return 0.5f * (1.f - std::cos(t * 2.f * kHalfPi));
    }
    // Reached only by a value outside the enum, which then moves linearly.
    return t;
}

std::optional<Ease> easeNamed(std::string_view name) {
    static constexpr std::pair<std::string_view, Ease> kNames[] = {
        {"linear", Ease::Linear},       {"inQuad", Ease::InQuad}, {"outQuad", Ease::OutQuad},
        {"inOutQuad", Ease::InOutQuad}, {"inSine", Ease::InSine}, {"outSine", Ease::OutSine},
        {"inOutSine", Ease::InOutSine},
    };
    // The match is exact, case included; an unknown name gives an empty result.
    for (auto& [n, e] : kNames)
        if (n == name) return e;
    return std::nullopt;
}

}  // namespace platform
