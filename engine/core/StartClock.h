// How long the process has been running, for the start-up's own log lines (window shown, first
// frame), which the start-up bench reads.
#pragma once

namespace engine {

// Milliseconds since close to the process's start (statics are made before main runs).
double msSinceProcessStart();

}  // namespace engine
