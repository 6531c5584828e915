/*
 * Measures milliseconds from a steady clock reading taken at static initialisation, so wall-clock
 * changes cannot skew it.
 */
#include "engine/core/StartClock.h"

#include <chrono>

namespace engine {

namespace {
const auto g_processStart = std::chrono::steady_clock::now();
}  // namespace

double msSinceProcessStart() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_processStart)
        .count();
}

}  // namespace engine
