// Numbers that are not in plain sight in memory: ObscuredInt (int32) and ObscuredFloat keep their value
// XOR-ed with a random mask of their own, picked afresh on every write, so a memory scanner looking for
// "coins == 1250" finds nothing. They read and write like the plain types: arithmetic, compound assignment,
// ++/--, comparison and conversion all give the same results, and ObscuredInt wraps on overflow the way int32
// arithmetic does on every machine we ship to (two's complement, computed in unsigned, so no undefined
// behaviour). Division by zero stays the caller's error: it asserts in debug builds and gives 0 otherwise.
//
// Where a plain int and an ObscuredInt meet in `cond ? a : b`, write int(a): either could convert to the
// other.
#pragma once

#include <bit>
#include <cassert>
#include <chrono>
#include <concepts>
#include <cstdint>
#include <limits>
#include <random>
#include <type_traits>

#include <fmt/format.h>

namespace engine::storage {

namespace obscured_detail {

// A fresh non-zero mask from a quick generator per thread (splitmix64), seeded from the system's random
// source. The masks only have to be unpredictable to someone scanning memory, not to a cryptographer.
inline uint32_t freshMask() noexcept {
    thread_local uint64_t state = [] {
        uint64_t seed = 0;
        try {
            std::random_device rd;
            seed = (uint64_t(rd()) << 32) ^ rd();
        } catch (...) {
        }
        return seed ^ uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    }();
    for (;;) {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        if (uint32_t m = uint32_t(z ^ (z >> 32)); m != 0) return m;
    }
}

// int32 arithmetic that wraps instead of overflowing.
constexpr int32_t add(int32_t a, int32_t b) noexcept {
    return int32_t(uint32_t(a) + uint32_t(b));
}
constexpr int32_t sub(int32_t a, int32_t b) noexcept {
    return int32_t(uint32_t(a) - uint32_t(b));
}
constexpr int32_t mul(int32_t a, int32_t b) noexcept {
    return int32_t(uint32_t(a) * uint32_t(b));
}
constexpr int32_t neg(int32_t a) noexcept {
    return int32_t(0u - uint32_t(a));
}
constexpr int32_t div(int32_t a, int32_t b) noexcept {
    assert(b != 0 && "ObscuredInt: division by zero");
    if (b == 0) return 0;
    if (b == -1) return neg(a);  // INT32_MIN / -1 wraps to INT32_MIN
    return a / b;
}
constexpr int32_t mod(int32_t a, int32_t b) noexcept {
    assert(b != 0 && "ObscuredInt: division by zero");
    if (b == 0 || b == -1) return 0;
    return a % b;
}
constexpr int32_t bitAnd(int32_t a, int32_t b) noexcept {
    return a & b;
}
constexpr int32_t bitOr(int32_t a, int32_t b) noexcept {
    return a | b;
}
constexpr int32_t bitXor(int32_t a, int32_t b) noexcept {
    return a ^ b;
}
// Shift counts are taken modulo 32, as the hardware does.
template <std::integral N>
constexpr int32_t shl(int32_t a, N n) noexcept {
    return int32_t(uint32_t(a) << (uint32_t(n) & 31u));
}
template <std::integral N>
constexpr int32_t shr(int32_t a, N n) noexcept {
    return a >> (uint32_t(n) & 31u);
}

template <class T>
concept Arithmetic = std::is_arithmetic_v<T>;
// True when `int32 op T` is done in int32 (T is int32 or promotes to it), so the result can wrap.
template <class T>
constexpr bool kInt32Math = std::is_integral_v<T>&& std::is_same_v<decltype(int32_t{} + T{}), int32_t>;

}  // namespace obscured_detail

class ObscuredInt {
  public:
    ObscuredInt() noexcept : ObscuredInt(0) {}
    ObscuredInt(int32_t v) noexcept { store(v); }
    ObscuredInt(const ObscuredInt& other) noexcept { store(other.value()); }
    ObscuredInt& operator=(const ObscuredInt& other) noexcept {
        store(other.value());
        return *this;
    }
    ObscuredInt& operator=(int32_t v) noexcept {
        store(v);
        return *this;
    }

    int32_t value() const noexcept { return int32_t(masked_ ^ mask_); }
    operator int32_t() const noexcept { return value(); }

    int32_t operator+() const noexcept { return value(); }
    ObscuredInt operator-() const noexcept { return obscured_detail::neg(value()); }
    ObscuredInt operator~() const noexcept { return ~value(); }

    ObscuredInt& operator++() noexcept { return *this = obscured_detail::add(value(), 1); }
    ObscuredInt& operator--() noexcept { return *this = obscured_detail::sub(value(), 1); }
    ObscuredInt operator++(int) noexcept {
        ObscuredInt old = *this;
        ++*this;
        return old;
    }
    ObscuredInt operator--(int) noexcept {
        ObscuredInt old = *this;
        --*this;
        return old;
    }

// For each operator: ObscuredInt with ObscuredInt, and with any arithmetic type on either side. Where plain
// C++ would compute in int32 the result wraps and stays obscured; where it would widen (int64, unsigned,
// float, double) the result is that plain type, as it would be for an int.
#define TBX_OBSCURED_BINARY(OP, FN)                                                       \
    friend ObscuredInt operator OP(const ObscuredInt& a, const ObscuredInt& b) noexcept { \
        return obscured_detail::FN(a.value(), b.value());                                 \
    }                                                                                     \
    template <obscured_detail::Arithmetic T>                                              \
    friend auto operator OP(const ObscuredInt& a, T b) noexcept {                         \
        if constexpr (obscured_detail::kInt32Math<T>)                                     \
            return ObscuredInt(obscured_detail::FN(a.value(), b));                        \
        else                                                                              \
            return a.value() OP b;                                                        \
    }                                                                                     \
    template <obscured_detail::Arithmetic T>                                              \
    friend auto operator OP(T a, const ObscuredInt& b) noexcept {                         \
        if constexpr (obscured_detail::kInt32Math<T>)                                     \
            return ObscuredInt(obscured_detail::FN(a, b.value()));                        \
        else                                                                              \
            return a OP b.value();                                                        \
    }                                                                                     \
    ObscuredInt& operator OP##=(const ObscuredInt& b) noexcept {                          \
        return *this = *this OP b;                                                        \
    }                                                                                     \
    template <obscured_detail::Arithmetic T>                                              \
    ObscuredInt& operator OP##=(T b) noexcept {                                           \
        return *this = static_cast<int32_t>(*this OP b);                                  \
    }

    TBX_OBSCURED_BINARY(+, add)
    TBX_OBSCURED_BINARY(-, sub)
    TBX_OBSCURED_BINARY(*, mul)
    TBX_OBSCURED_BINARY(/, div)
    TBX_OBSCURED_BINARY(%, mod)
    TBX_OBSCURED_BINARY(&, bitAnd)
    TBX_OBSCURED_BINARY(|, bitOr)
    TBX_OBSCURED_BINARY(^, bitXor)
#undef TBX_OBSCURED_BINARY

    // A shift has the type of its (promoted) left side, whatever the count's type.
    friend ObscuredInt operator<<(const ObscuredInt& a, const ObscuredInt& n) noexcept {
        return obscured_detail::shl(a.value(), n.value());
    }
    friend ObscuredInt operator>>(const ObscuredInt& a, const ObscuredInt& n) noexcept {
        return obscured_detail::shr(a.value(), n.value());
    }
    template <std::integral N>
    friend ObscuredInt operator<<(const ObscuredInt& a, N n) noexcept {
        return obscured_detail::shl(a.value(), n);
    }
    template <std::integral N>
    friend ObscuredInt operator>>(const ObscuredInt& a, N n) noexcept {
        return obscured_detail::shr(a.value(), n);
    }
    template <std::integral T>
    friend auto operator<<(T a, const ObscuredInt& n) noexcept {
        if constexpr (std::is_same_v<decltype(+a), int32_t>)
            return ObscuredInt(obscured_detail::shl(a, n.value()));
        else
            return a << n.value();
    }
    template <std::integral T>
    friend auto operator>>(T a, const ObscuredInt& n) noexcept {
        if constexpr (std::is_same_v<decltype(+a), int32_t>)
            return ObscuredInt(obscured_detail::shr(a, n.value()));
        else
            return a >> n.value();
    }
    ObscuredInt& operator<<=(const ObscuredInt& n) noexcept {
        return *this = *this << n;
    }
    ObscuredInt& operator>>=(const ObscuredInt& n) noexcept {
        return *this = *this >> n;
    }
    template <std::integral N>
    ObscuredInt& operator<<=(N n) noexcept {
        return *this = *this << n;
    }
    template <std::integral N>
    ObscuredInt& operator>>=(N n) noexcept {
        return *this = *this >> n;
    }

  private:
    void store(int32_t v) noexcept {
        mask_ = obscured_detail::freshMask();
        masked_ = uint32_t(v) ^ mask_;
    }

    uint32_t masked_;
    uint32_t mask_;
};

// Arithmetic and comparison go through the conversion to float, which gives exactly the plain results.
class ObscuredFloat {
  public:
    ObscuredFloat() noexcept : ObscuredFloat(0.0f) {}
    ObscuredFloat(float v) noexcept { store(v); }
    ObscuredFloat(const ObscuredFloat& other) noexcept { store(other.value()); }
    ObscuredFloat& operator=(const ObscuredFloat& other) noexcept {
        store(other.value());
        return *this;
    }
    ObscuredFloat& operator=(float v) noexcept {
        store(v);
        return *this;
    }

    float value() const noexcept { return std::bit_cast<float>(masked_ ^ mask_); }
    operator float() const noexcept { return value(); }

    ObscuredFloat& operator++() noexcept { return *this = value() + 1.0f; }
    ObscuredFloat& operator--() noexcept { return *this = value() - 1.0f; }
    ObscuredFloat operator++(int) noexcept {
        ObscuredFloat old = *this;
        ++*this;
        return old;
    }
    ObscuredFloat operator--(int) noexcept {
        ObscuredFloat old = *this;
        --*this;
        return old;
    }

#define TBX_OBSCURED_FLOAT_ASSIGN(OP)                                \
    ObscuredFloat& operator OP##=(const ObscuredFloat& b) noexcept { \
        return *this = value() OP b.value();                         \
    }                                                                \
    template <obscured_detail::Arithmetic T>                         \
    ObscuredFloat& operator OP##=(T b) noexcept {                    \
        return *this = static_cast<float>(value() OP b);             \
    }

    TBX_OBSCURED_FLOAT_ASSIGN(+)
    TBX_OBSCURED_FLOAT_ASSIGN(-)
    TBX_OBSCURED_FLOAT_ASSIGN(*)
    TBX_OBSCURED_FLOAT_ASSIGN(/)
#undef TBX_OBSCURED_FLOAT_ASSIGN

  private:
    void store(float v) noexcept {
        mask_ = obscured_detail::freshMask();
        masked_ = std::bit_cast<uint32_t>(v) ^ mask_;
    }

    uint32_t masked_;
    uint32_t mask_;
};

}  // namespace engine::storage

template <>
struct fmt::formatter<engine::storage::ObscuredInt> : fmt::formatter<int32_t> {
    template <class Context>
    auto format(const engine::storage::ObscuredInt& v, Context& ctx) const {
        return fmt::formatter<int32_t>::format(v.value(), ctx);
    }
};

template <>
struct fmt::formatter<engine::storage::ObscuredFloat> : fmt::formatter<float> {
    template <class Context>
    auto format(const engine::storage::ObscuredFloat& v, Context& ctx) const {
        return fmt::formatter<float>::format(v.value(), ctx);
    }
};
