// Runs the app's frames until it asks to quit. On a desktop that is a loop; a browser's page must
// get control back after every frame, so there the browser calls the app's step once per frame.
#pragma once

namespace engine::app {

class App;

// Returns the exit code once the app quits. In a browser it returns only when the page's run ends
// early, and `app` must then live until the page closes (main's own objects do: their frame stays).
int runUntilQuit(App& app, int exitCode);

}  // namespace engine::app
