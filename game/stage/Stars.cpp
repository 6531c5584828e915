#include "game/stage/Stars.h"

#include <algorithm>

namespace game::stars {

namespace {
// A template without figures of its own: three stars with two balls in five to spare, two with
// one in five.
int shareOf(int allowance, int fifths) {
    return std::max(1, (allowance * fifths + 4) / 5);
}
}  // namespace

Thresholds thresholdsOf(const NoOfBalls& balls) {
    Thresholds t;
    t.three = balls.threeStarBalls > 0 ? balls.threeStarBalls : shareOf(balls.noOfBalls, 3);
    t.two = balls.twoStarBalls > 0 ? balls.twoStarBalls : shareOf(balls.noOfBalls, 4);
    t.two = std::max(t.two, t.three);
    return t;
}

int forBalls(int used, const Thresholds& t) {
    if (used <= t.three) return 3;
    if (used <= t.two) return 2;
    return 1;
}

int forLevel(const std::vector<int>& subLevelStars) {
    if (subLevelStars.empty()) return 0;
    int sum = 0;
    for (int s : subLevelStars) sum += std::clamp(s, 1, kMax);
    const int n = int(subLevelStars.size());
    return std::clamp((2 * sum + n) / (2 * n), 1, kMax);
}

}  // namespace game::stars
