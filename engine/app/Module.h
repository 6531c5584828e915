// The app module's one entry point for start-up: its window backend.
#pragma once

namespace engine::app {

// Makes the SDL window the app's window platform. Safe to call more than once.
void registerModule();

}  // namespace engine::app
