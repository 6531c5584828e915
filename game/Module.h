// The game's one entry point for start-up: its component types.
#pragma once

namespace game {

// Registers the cannon, stage and obstacle behaviours for scene and template files and the
// console. Safe to call more than once.
void registerModule();
// The game's module and every module it stands on (physics, audio, render, ui, app with its window,
// platform): what a program that loads the game's scenes calls once, before anything loads.
void registerWithItsModules();

}  // namespace game
