// How well the bot plays: the sharp aim it was built with, or the hand of a person, whose tap
// lands a little off the target, who waits between shots and who now and then picks a poor block.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace game::bot {

struct Profile {
    std::string name = "sharp";
    // The spread of a tap around the pixel aimed at: the standard deviation of its offset on each
    // axis, as a share of the screen's width.
    float tapScatter = 0.f;
    // Game time from one shot to the next, at the least (the wait for things to settle counts).
    double shotPause = 0.0;
    // How often the target is any block that can be tapped instead of the best one.
    float poorChoice = 0.f;
    // How much of a moving block's travel during the ball's flight the aim allows for: a person
    // leads a swinging block by eye, and short.
    float leadShare = 1.f;
    // The share of runs this player should clear within a template's allowance, for ordinary
    // levels and for bosses; 0 sets no aim.
    float levelTarget = 0.f;
    float bossTarget = 0.f;
};

// The profile of that name ("sharp", "good" or "casual"), or nothing.
std::optional<Profile> profileNamed(std::string_view name);
// The names profileNamed knows, for messages: "sharp, good, casual".
std::string profileNames();

}  // namespace game::bot
