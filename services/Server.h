#pragma once
// The HTTP server around the routes: its worker threads, time-outs, body limit, the JSON replies
// for errors the routes never see (unknown paths, bodies too large), and a clean stop on SIGTERM.
#include "services/Options.h"

namespace services {

// Serves until SIGTERM or SIGINT; the exit status for main (0 after a clean stop).
int serve(const Settings& settings);

}  // namespace services
