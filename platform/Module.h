// The platform services' one entry point for start-up: their component types.
#pragma once

namespace platform {

// Registers LocalizedText, RatePrompt, CameraShake, PauseButton and FocusWatch for scene files and
// the console. Safe to call more than once.
void registerModule();

}  // namespace platform
