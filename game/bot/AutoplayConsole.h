// The console's `autoplay N`: the bot plays N levels from the main menu of the running game and
// leaves it where it stopped (on the level-won card), so a script can go on from there.
#pragma once

namespace game::bot {

void registerAutoplayConsole();

}  // namespace game::bot
