// Easing curves for tweens: each maps the share of a leg done (0..1) to the share of the way
// travelled (0 at the start, 1 at the end).
#pragma once

#include <optional>
#include <string_view>

namespace platform {

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InSine, OutSine, InOutSine };

float ease(Ease curve, float t);
// "linear", "inQuad", "outQuad", "inOutQuad", "inSine", "outSine", "inOutSine".
std::optional<Ease> easeNamed(std::string_view name);

}  // namespace platform
