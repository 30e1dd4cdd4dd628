// round, trunc, lround and llround in the three widths.
#include <cerrno>
#include <climits>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <tarvik/math/c99.hpp>

#include "errno_probe.hpp"

namespace {

using namespace tarvik_math_test;

TEST(Round, HalvesGoAwayFromZeroAndSmallFractionsGiveUnsignedZero) {
    struct {
        double x, want;
    } cases[] = {
        {-0.4, 0.0},
        {-0.0, 0.0},
        {0.5, 1.0},
        {-1.5, -2.0},
        {2.5, 3.0},
        {-2.5, -3.0},
        {0.49999999999999994, 0.0},
        {4503599627370497.0, 4503599627370497.0},
        {1e30, 1e30},
    };
    // Each double case is also checked in float and long double, with errno checked only for the
    // double call.
    for (auto c : cases) {
        SCOPED_TRACE(c.x);
        auto r = probe([&] { return tarvik_round(c.x); });
        EXPECT_TRUE(same_value(r.value, c.want)) << r.value;
        EXPECT_EQ(r.error, untouched);
        EXPECT_TRUE(same_value(tarvik_roundf(static_cast<float>(c.x)), static_cast<float>(c.want)) ||
                    c.x == 0.49999999999999994);  // that one is 0.5f once narrowed
        EXPECT_TRUE(same_value(tarvik_roundl(c.x), static_cast<long double>(c.want)));
    }
    // The largest float below 0.5, the float form of the same boundary.
    EXPECT_EQ(tarvik_roundf(0.49999997f), 0.0f);
    // 2^23 + 1, an odd float with spacing 1.
    EXPECT_EQ(tarvik_roundf(8388609.0f), 8388609.0f);
}

TEST(Round, LongDoubleKeepsItsOwnFractionBits) {
    // In double both would round to 1764 or lose the fraction outright.
    EXPECT_EQ(tarvik_roundl(1763.49999999999995426L), 1763.0L);
    EXPECT_EQ(tarvik_roundl(-1763.49999999999995426L), -1763.0L);
    // 2^53 + 0.5 needs 54 significant bits and is exact in long double. trunc drops the .5, while
    // round takes it away from zero.
    const long double above_2_53 = 0x1p53L + 0.5L;
    EXPECT_EQ(tarvik_truncl(above_2_53), 0x1p53L);
    EXPECT_EQ(tarvik_roundl(above_2_53), 0x1p53L + 1);
    // 2^62 + 0.5 uses all 64 significand bits and rounds up to 2^62 + 1.
    EXPECT_EQ(tarvik_llroundl(0x1p62L + 0.5L), (1LL << 62) + 1);
}

TEST(Trunc, GoesTowardZeroAndKeepsTheSignOfZero) {
    struct {
        double x, want;
    } cases[] = {{-0.0, -0.0}, {0.0, 0.0}, {2.7, 2.0}, {-2.7, -2.0}, {-0.3, -0.0}, {1e30, 1e30}};
    for (auto c : cases) {
        SCOPED_TRACE(c.x);
        auto r = probe([&] { return tarvik_trunc(c.x); });
        EXPECT_TRUE(same_value(r.value, c.want));
        EXPECT_EQ(r.error, untouched);
        EXPECT_TRUE(same_value(tarvik_truncf(static_cast<float>(c.x)), static_cast<float>(c.want)));
        EXPECT_TRUE(same_value(tarvik_truncl(c.x), static_cast<long double>(c.want)));
    }
}

TEST(Lround, RangeFollowsTheResultType) {
    // With a 32-bit long, 2147483647.5 rounds away from zero to 2^31, one past LONG_MAX, so the
    // result is clamped with ERANGE. -2147483648.4 rounds to -2^31, which is exactly LONG_MIN and
    // in range, so errno stays untouched.
    if constexpr (sizeof(long) == 4) {
        EXPECT_EQ(probe([] { return tarvik_lround(2147483647.4); }).value, 2147483647L);
        auto over = probe([] { return tarvik_lround(2147483647.5); });
        EXPECT_EQ(over.value, LONG_MAX);
        EXPECT_EQ(over.error, ERANGE);
        auto at = probe([] { return tarvik_lround(-2147483648.4); });
        EXPECT_EQ(at.value, LONG_MIN);
        EXPECT_EQ(at.error, untouched);
        auto f = probe([] { return tarvik_lroundf(2147483648.0f); });
        EXPECT_EQ(f.value, LONG_MAX);
        EXPECT_EQ(f.error, ERANGE);
    } else {
        // With a 64-bit long, 2^31 fits, and only 2^63 overflows.
        auto r = probe([] { return tarvik_lround(2147483647.5); });
        EXPECT_EQ(r.value, 2147483648L);
        EXPECT_EQ(r.error, untouched);
        EXPECT_EQ(tarvik_lroundf(2147483648.0f), 2147483648L);
        auto over = probe([] { return tarvik_lround(0x1p63); });
        EXPECT_EQ(over.value, LONG_MAX);
        EXPECT_EQ(over.error, ERANGE);
    }
    // The literal is the double 2^63, one past LLONG_MAX.
    auto ll = probe([] { return tarvik_llround(9.2233720368547758e18); });
    EXPECT_EQ(ll.value, LLONG_MAX);
    EXPECT_EQ(ll.error, ERANGE);
    // -2^63 equals LLONG_MIN exactly and is not an error.
    auto low = probe([] { return tarvik_llround(-0x1p63); });
    EXPECT_EQ(low.value, LLONG_MIN);
    EXPECT_EQ(low.error, untouched);
    EXPECT_EQ(tarvik_llroundf(-2.5f), -3LL);
    EXPECT_EQ(tarvik_lroundl(0.5L), 1L);
}

TEST(Lround, NanIsReportedByRoundAndThenByTheRangeTest) {
    // NaN is expected to give LLONG_MIN with ERANGE.
    auto r = probe([] { return tarvik_llroundl(NAN); });
    EXPECT_EQ(r.value, LLONG_MIN);
    EXPECT_EQ(r.error, ERANGE);
}

}  // namespace
