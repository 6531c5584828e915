// Hands the app's device (screenshots, clipboard) to the share layer when the app starts.
#pragma once

namespace platform {

void registerShareConsole();

}  // namespace platform
