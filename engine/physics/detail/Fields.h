// The checks the physics components' setters make on values from code (scene files are checked by
// the field binder's limits before a setter runs).
#pragma once

#include <cmath>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

namespace engine::physics::detail {

inline bool positive(float v) {
    return std::isfinite(v) && v > 0.f;
}
inline bool nonNegative(float v) {
    return std::isfinite(v) && v >= 0.f;
}

// Warns about a rejected value; the component keeps the one it had.
inline bool accept(bool ok, const Component& c, const char* field, float value) {
    if (!ok) log::warn("{}: {} cannot be {}; it stays as it was", c.typeInfo().name, field, value);
    return ok;
}

}  // namespace engine::physics::detail
