// Stars: one to three for a cleared sub-level, from the balls it used against the thresholds its
// template gives; and a level's stars from those of its five sub-levels.
#pragma once

#include <vector>

#include "game/shared/NoOfBalls.h"

namespace game::stars {

inline constexpr int kMax = 3;

// Balls used at most for three and for two stars; any clear earns one.
struct Thresholds {
    int three = 0;
    int two = 0;
};

// The template's own figures, or, where it leaves them at 0, shares of its allowance.
Thresholds thresholdsOf(const NoOfBalls& balls);
int forBalls(int used, const Thresholds& t);
// The rounded mean of the sub-levels' stars, 1 to 3; 0 for none.
int forLevel(const std::vector<int>& subLevelStars);

}  // namespace game::stars
