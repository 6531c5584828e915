// The ui module's one entry point for start-up: its component types.
#pragma once

namespace engine::ui {

// Registers the canvas, layout, graphic, text, button, view and raycaster types for scene files
// and the console. Safe to call more than once.
void registerModule();

}  // namespace engine::ui
