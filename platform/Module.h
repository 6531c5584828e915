// The platform services' one entry point for start-up: their component types.
#pragma once

namespace platform {

// Registers LocalizedText, RatePrompt, CameraShake, ClockTamperWatch, PauseButton and FocusWatch
// for scene files and the console, and the clock's and the rewarded video's console commands and
// options. Safe to call more than once.
void registerModule();

}  // namespace platform
