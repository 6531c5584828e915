// The platform services' one entry point for start-up: their component types.
#pragma once

namespace platform {

// Registers LocalizedText, RatePrompt and CameraShake for scene files and the console. Safe to
// call more than once.
void registerModule();

}  // namespace platform
