// ObscuredInt and ObscuredFloat against plain int32 and float over a table of operations.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/storage/Obscured.h"

using engine::storage::ObscuredFloat;
using engine::storage::ObscuredInt;

namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
// 33 and the negative entries matter as shift counts, and kMin with -1 covers the one int32
// quotient that does not fit: 2147483648.
const int32_t kInts[] = {0,       1,      -1,         2,    7,        -7,   31,      33,
                         1000003, -99991, 0x55555555, kMax, kMax - 1, kMin, kMin + 1};

// What int32 arithmetic gives on a two's-complement machine: the exact result, cut to 32 bits.
int32_t wrapped(int64_t exact) {
    // Keeps the low 32 bits, so kMax + 1 = 2147483648 comes out as kMin, and 2 * kMax = 4294967294
    // as -2.
    return static_cast<int32_t>(exact);
}

struct IntOp {
    const char* name;
    bool divides;  // skip a zero right side
    bool shifts;   // right side is a count in [0, 31]
    // Runs in int64 so that the reference itself cannot overflow: the largest product, kMin *
    // kMin, is 2^62, and kMin << 31 is -2^62.
    int64_t (*exact)(int64_t, int64_t);
    int32_t (*both)(ObscuredInt, ObscuredInt);
    int32_t (*left)(ObscuredInt, int32_t);
    int32_t (*right)(int32_t, ObscuredInt);
    // Takes its left side by value, so the assignment changes only the lambda's copy and the table
    // loop can reuse its operands.
    int32_t (*compound)(ObscuredInt, int32_t);
};

// One row per operator: the exact result in int64, and the operator applied with ObscuredInt on both sides,
// on the left, on the right, and as compound assignment.
#define INT_OP(OP, DIVIDES, SHIFTS)                                                    \
    IntOp {                                                                            \
#OP,                                                                                 \
          DIVIDES,                                                                             \
          SHIFTS,                                                                              \
          [](int64_t a, int64_t b) -> int64_t { return a OP b; },                              \
          [](ObscuredInt a, ObscuredInt b) -> int32_t { return a OP b; },                      \
          [](ObscuredInt a, int32_t b) -> int32_t { return a OP b; },                          \
          [](int32_t a, ObscuredInt b) -> int32_t { return a OP b; },                          \
          [](ObscuredInt a, int32_t b) -> int32_t { return a OP##= b; } \
    }

// The two flags must match the operator. A missing divides flag would let a zero divisor through
// to the int64 reference, and a missing shifts flag would let through counts that are negative or
// too large.
const IntOp kIntOps[] = {
    INT_OP(+, false, false), INT_OP(-, false, false), INT_OP(*, false, false), INT_OP(/, true, false),
    INT_OP(%, true, false),  INT_OP(&, false, false), INT_OP(|, false, false), INT_OP(^, false, false),
    INT_OP(<<, false, true), INT_OP(>>, false, true),
};
#undef INT_OP

}  // namespace

// Each operator runs over every pair from kInts in four forms, and each form must equal the int64
// result cut to 32 bits. Unary operators, steps and comparisons follow.
TEST(ObscuredInt, MatchesInt32OverATableOfOperationsIncludingOverflow) {
    for (const IntOp& op : kIntOps) {
        for (int32_t a : kInts) {
            for (int32_t b : kInts) {
                if (op.divides && b == 0) continue;
                // b is the loop's own copy, so masking it leaves the table alone. -1 becomes 31,
                // 33 becomes 1 and kMin becomes 0.
                if (op.shifts) b &= 31;
                // The expected value never comes from int32 arithmetic, where overflow is
                // undefined. For kMin / -1 the int64 quotient 2147483648 is cut back to kMin.
                const int32_t want = wrapped(op.exact(a, b));
                SCOPED_TRACE(fmt::format("{} {} {}", a, op.name, b));
                ASSERT_EQ(op.both(a, b), want);
                ASSERT_EQ(op.left(a, b), want);
                ASSERT_EQ(op.right(a, b), want);
                ASSERT_EQ(op.compound(a, b), want);
            }
        }
    }
    for (int32_t a : kInts) {
        SCOPED_TRACE(a);
        ObscuredInt x = a;
        // The operand is widened before it is negated, because -kMin does not fit in int32. The
        // expected result for kMin is kMin again.
        EXPECT_EQ(int32_t(-x), wrapped(-int64_t(a)));
        EXPECT_EQ(int32_t(~x), ~a);
        EXPECT_EQ(+x, a);
        // The steps from here to x-- share one x, so their order counts. From kMax, x++ returns
        // kMax and leaves kMin, the first --x returns to kMax, the second gives kMax - 1, and x--
        // leaves kMax - 2.
        EXPECT_EQ(int32_t(x++), a);
        EXPECT_EQ(int32_t(x), wrapped(int64_t(a) + 1));
        EXPECT_EQ(int32_t(--x), a);
        EXPECT_EQ(int32_t(--x), wrapped(int64_t(a) - 1));
        EXPECT_EQ(int32_t(x--), wrapped(int64_t(a) - 1));
        EXPECT_EQ(int32_t(x), wrapped(int64_t(a) - 2));
        EXPECT_EQ(!ObscuredInt(a), !a);
        for (int32_t b : kInts) {
            ObscuredInt oa = a, ob = b;
            // The comparisons vary which side is obscured, so the mixed forms are covered along
            // with the one where both sides are.
            ASSERT_EQ(oa < ob, a < b);
            ASSERT_EQ(oa <= b, a <= b);
            ASSERT_EQ(a > ob, a > b);
            ASSERT_EQ(oa >= ob, a >= b);
            ASSERT_EQ(oa == ob, a == b);
            ASSERT_EQ(oa != b, a != b);
        }
    }
    // A chain keeps wrapping: no step falls back to plain signed arithmetic.
    ObscuredInt big = kMax;
    EXPECT_EQ(int32_t(big + 1 + 1), kMin + 1);
    // kMax * 2 wraps to -2, and doubling that gives -4.
    EXPECT_EQ(int32_t(big * 2 * 2), -4);
}

TEST(ObscuredInt, MixedTypesGiveThePlainResultTypes) {
    ObscuredInt x = kMax;
    // The types are checked at compile time. decltype does not evaluate its operand, so the shift
    // by kMax further down is never carried out.
    static_assert(std::is_same_v<decltype(x + int64_t(1)), int64_t>);
    static_assert(std::is_same_v<decltype(x + 0.5), double>);
    static_assert(std::is_same_v<decltype(x * 2.0f), float>);
    static_assert(std::is_same_v<decltype(x + 1u), uint32_t>);
    static_assert(std::is_same_v<decltype(int64_t(1) << x), int64_t>);
    EXPECT_EQ(x + int64_t(1), int64_t(kMax) + 1);
    // A double holds 2147483647.5 exactly, so an exact comparison is sound here.
    EXPECT_EQ(x + 0.5, double(kMax) + 0.5);
    EXPECT_EQ(x + 1u, uint32_t(kMax) + 1u);
    EXPECT_EQ(int32_t(x + char(1)), kMin);
    // short is promoted to int first. -1 * kMin is 2147483648, which wraps back to kMin.
    EXPECT_EQ(int32_t(short(-1) * ObscuredInt(kMin)), kMin);

    ObscuredInt y = 10;
    y += 2.75;  // as for an int: 12.75 converted back to 12
    EXPECT_EQ(int32_t(y), 12);
    y *= ObscuredInt(3);
    EXPECT_EQ(int32_t(y), 36);
    EXPECT_EQ(fmt::format("{}", y), "36");
}

// Writes the same number twice and compares the raw bytes of the object after each write. Equal
// bytes would mean that the second write had kept the first one's mask.
TEST(ObscuredInt, TheValueIsNotInMemoryAsIsAndIsReMaskedOnEveryWrite) {
    const int32_t v = 1250;
    ObscuredInt x = v;
    unsigned char first[sizeof x], second[sizeof x];
    std::memcpy(first, reinterpret_cast<const unsigned char*>(&x), sizeof x);
    x = v;
    std::memcpy(second, reinterpret_cast<const unsigned char*>(&x), sizeof x);
    EXPECT_NE(std::memcmp(first, second, sizeof x), 0);
    for (const unsigned char* bytes : {first, second}) {
        int32_t word;
        // Looks at the first four bytes only. memcpy reads them as an int32 without breaking the
        // aliasing or alignment rules.
        std::memcpy(&word, bytes, sizeof word);
        EXPECT_NE(word, v);
    }
    EXPECT_EQ(int32_t(x), v);
}

TEST(ObscuredFloat, MatchesFloatOverATableOfOperations) {
    const float values[] = {0.0f,
                            -0.0f,
                            1.0f,
                            -2.25f,
                            3.14159f,
                            1e30f,
                            1e-40f /* subnormal */,
                            16777216.0f,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
    // Compares bits because == would accept 0.0f for -0.0f. NaN needs its own branch: it is
    // unequal to itself, and its bits may differ between two correct results.
    auto same = [](float got, float want) {
        return (std::isnan(got) && std::isnan(want)) ||
               std::bit_cast<uint32_t>(got) == std::bit_cast<uint32_t>(want);
    };
    for (float a : values) {
        for (float b : values) {
            SCOPED_TRACE(fmt::format("{} and {}", a, b));
            ObscuredFloat oa = a, ob = b;
            ASSERT_TRUE(same(oa + ob, a + b));
            ASSERT_TRUE(same(oa - b, a - b));
            ASSERT_TRUE(same(a * ob, a * b));
            ASSERT_TRUE(same(oa / ob, a / b));
            ObscuredFloat c = a;
            c += ob;
            ASSERT_TRUE(same(c, a + b));
            // c is set back to a before each compound operator, so one operator's result does not
            // feed the next.
            c = a;
            c -= b;
            ASSERT_TRUE(same(c, a - b));
            c = a;
            c *= b;
            ASSERT_TRUE(same(c, a * b));
            c = a;
            c /= b;
            ASSERT_TRUE(same(c, a / b));
            // With NaN on either side <, == and >= are false and != is true. Comparing the two
            // bools checks that as well.
            ASSERT_EQ(oa < ob, a < b);
            ASSERT_EQ(oa == ob, a == b);
            ASSERT_EQ(oa != b, a != b);
            ASSERT_EQ(a >= ob, a >= b);
        }
        // x and plain go through the same steps side by side, so rounding hits both alike: at
        // 16777216 adding 1 gives 16777216 again.
        ObscuredFloat x = a;
        float plain = a;
        ASSERT_TRUE(same(x++, plain++));
        ASSERT_TRUE(same(++x, ++plain));
        ASSERT_TRUE(same(--x, --plain));
        ASSERT_TRUE(same(x, plain));
    }
    // Mixed with doubles and ints, as a float would be.
    static_assert(std::is_same_v<decltype(ObscuredFloat(1.0f) + 1.0), double>);
    // Beside a float the obscured int converts as an int would, giving float rather than double.
    static_assert(std::is_same_v<decltype(ObscuredFloat(1.0f) + ObscuredInt(2)), float>);
    ObscuredFloat f = 0.1f;
    float g = 0.1f;
    f += 0.2;  // done in double, then rounded to float, as for a float
    g += 0.2;
    EXPECT_EQ(std::bit_cast<uint32_t>(f.value()), std::bit_cast<uint32_t>(g));

    const float v = 1250.5f;
    ObscuredFloat h = v;
    uint32_t word;
    // Reads the first four bytes of the object, which must differ from the bits of the plain
    // float.
    std::memcpy(&word, reinterpret_cast<const unsigned char*>(&h), sizeof word);
    EXPECT_NE(word, std::bit_cast<uint32_t>(v));
}
