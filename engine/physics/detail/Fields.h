// The physics components' ranged field types as scene files read them (a value out of range is
// rejected by name), and the checks their setters make.
#pragma once

#include <cmath>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

namespace engine::physics::detail {
// Field values with a range; a scene file with a value out of range is rejected by name.
struct Positive {
    float value;
};
struct NonNegative {
    float value;
};
struct UnitInterval {
    float value;
};
struct PositiveVec3 {
    Vec3 value;
};
}  // namespace engine::physics::detail

namespace engine {

template <>
struct Codec<physics::detail::Positive> {
    static void read(const Json& j, physics::detail::Positive& v, LoadContext& c) {
        Codec<float>::read(j, v.value, c);
        if (!(v.value > 0.f) || !std::isfinite(v.value)) c.fail("expected a number above 0");
    }
    static Json write(const physics::detail::Positive& v) { return v.value; }
};

template <>
struct Codec<physics::detail::NonNegative> {
    static void read(const Json& j, physics::detail::NonNegative& v, LoadContext& c) {
        Codec<float>::read(j, v.value, c);
        if (!(v.value >= 0.f) || !std::isfinite(v.value)) c.fail("expected a number of 0 or more");
    }
    static Json write(const physics::detail::NonNegative& v) { return v.value; }
};

template <>
struct Codec<physics::detail::UnitInterval> {
    static void read(const Json& j, physics::detail::UnitInterval& v, LoadContext& c) {
        Codec<float>::read(j, v.value, c);
        if (!(v.value >= 0.f && v.value <= 1.f)) c.fail("expected a number from 0 to 1");
    }
    static Json write(const physics::detail::UnitInterval& v) { return v.value; }
};

template <>
struct Codec<physics::detail::PositiveVec3> {
    static void read(const Json& j, physics::detail::PositiveVec3& v, LoadContext& c) {
        Codec<Vec3>::read(j, v.value, c);
        for (int i = 0; i < 3; ++i)
            if (!(v.value[i] > 0.f) || !std::isfinite(v.value[i])) c.fail("expected three numbers above 0");
    }
    static Json write(const physics::detail::PositiveVec3& v) { return Codec<Vec3>::write(v.value); }
};

}  // namespace engine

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
