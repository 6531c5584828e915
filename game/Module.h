// The game's one entry point for start-up: its component types.
#pragma once

namespace game {

// Registers the cannon, stage and obstacle behaviours for scene and template files and the
// console. Safe to call more than once.
void registerModule();

}  // namespace game
