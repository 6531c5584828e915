// Data files read and write the memory-hiding counters as plain numbers.
#pragma once

#include "engine/core/Reflect.h"
#include "engine/storage/Obscured.h"

namespace engine {

template <>
struct Codec<storage::ObscuredInt> {
    static void read(const Json& j, storage::ObscuredInt& v, LoadContext& c) {
        // The plain codec decodes into a local first; assigning that to `v` then stores the number
        // under a fresh mask.
        int32_t x = 0;
        Codec<int32_t>::read(j, x, c);
        v = x;
    }
    static Json write(const storage::ObscuredInt& v) { return v.value(); }
};

template <>
struct Codec<storage::ObscuredFloat> {
    static void read(const Json& j, storage::ObscuredFloat& v, LoadContext& c) {
        float x = 0;
        Codec<float>::read(j, x, c);
        v = x;
    }
    // The value is unmasked and passed to the float codec, so it is written just as a plain float
    // is.
    static Json write(const storage::ObscuredFloat& v) { return Codec<float>::write(v.value()); }
};

}  // namespace engine
