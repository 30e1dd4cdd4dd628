// copysign, fmin, fmax, hypot and cbrt.
#include <cerrno>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <tarvik/math/c99.hpp>

#include "errno_probe.hpp"

namespace {

using namespace tarvik_math_test;

// same_value compares sign bits, so 0.0 and -0.0 differ here. The magnitude comes from the first
// argument and the sign from the second, even when the second is a zero or the first is an
// infinity or NaN.
TEST(Copysign, CopiesTheSignBitOnly) {
    EXPECT_TRUE(same_value(tarvik_copysign(3.0, -0.0), -3.0));
    EXPECT_TRUE(same_value(tarvik_copysign(-0.0, 1.0), 0.0));
    EXPECT_TRUE(same_value(tarvik_copysign(inf, -2.0), -inf));
    const double neg_nan = tarvik_copysign(quiet_nan, -1.0);
    EXPECT_TRUE(std::isnan(neg_nan) && std::signbit(neg_nan));
    EXPECT_TRUE(same_value(tarvik_copysignf(2.0f, -1.0f), -2.0f));
    EXPECT_TRUE(same_value(tarvik_copysignl(-5.0L, 0.0L), 5.0L));
    const long double neg_nanl = tarvik_copysignl(NAN, -0.0L);
    EXPECT_TRUE(std::isnan(neg_nanl) && std::signbit(neg_nanl));
}

TEST(MinMax, NanYieldsTheOtherAndTiesYieldTheFirst) {
    EXPECT_EQ(tarvik_fmax(quiet_nan, 2.0), 2.0);
    EXPECT_EQ(tarvik_fmax(2.0, quiet_nan), 2.0);
    EXPECT_TRUE(std::isnan(tarvik_fmax(quiet_nan, quiet_nan)));
    EXPECT_TRUE(same_value(tarvik_fmax(0.0, -0.0), 0.0));
    EXPECT_TRUE(same_value(tarvik_fmax(-0.0, 0.0), -0.0));
    EXPECT_TRUE(same_value(tarvik_fmin(0.0, -0.0), 0.0));
    EXPECT_EQ(tarvik_fmin(-1.0, 3.0), -1.0);
    EXPECT_EQ(tarvik_fmaxf(-1.0f, 3.0f), 3.0f);
    EXPECT_EQ(tarvik_fminf(NAN, 3.0f), 3.0f);
    // Long doubles compare on all 64 significand bits.
    EXPECT_EQ(tarvik_fmaxl(1.0L, 1.0L + 0x1p-63L), 1.0L + 0x1p-63L);
    EXPECT_EQ(tarvik_fminl(1.0L, 1.0L + 0x1p-63L), 1.0L);
}

// Squaring 1e300 overflows a double, so getting 1.414e300 shows the sum is scaled. When the true
// result exceeds the double range, as at 1.5e308, probe shows +inf is returned with errno left as
// EINTR.
TEST(Hypot, ScalesWithoutOverflowAndReportsOnlyInfiniteArguments) {
    EXPECT_EQ(tarvik_hypot(3.0, 4.0), 5.0);
    EXPECT_EQ(tarvik_hypot(-3.0, 4.0), 5.0);
    // 1e-17 squared is far below half an ulp of 1, so the result must be exactly 1.
    EXPECT_EQ(tarvik_hypot(1.0, 1e-17), 1.0);
    EXPECT_EQ(tarvik_hypot(0.0, 0.0), 0.0);
    EXPECT_DOUBLE_EQ(tarvik_hypot(1e300, 1e300), 1.4142135623730951e300);
    // Subnormal inputs must keep their 3-4-5 ratio instead of being flushed to zero.
    EXPECT_DOUBLE_EQ(tarvik_hypot(3e-320, 4e-320), 5e-320);
    auto big = probe([] { return tarvik_hypot(1.5e308, 1.5e308); });
    EXPECT_EQ(big.value, inf);
    EXPECT_EQ(big.error, untouched);
    auto n = probe([] { return tarvik_hypot(quiet_nan, 1.0); });
    EXPECT_TRUE(std::isnan(n.value));
    EXPECT_EQ(n.error, untouched);
    EXPECT_EQ(tarvik_hypotf(3.0f, 4.0f), 5.0f);
    EXPECT_EQ(tarvik_hypotf(1e30f, 1e30f), 1.41421356e30f);
    EXPECT_EQ(tarvik_hypotl(6.0L, 8.0L), 10.0L);
}

// The float hypotenuse rounded once: points where a float quotient and
// square went up to 1.7 ulps astray, the subnormals, and the top.
TEST(Hypot, FloatRoundsOnce) {
    const struct {
        float x, y, want;  // want: the float nearest to the exact root
    } cases[] = {
        {0x1.d4d83ap-16f, 0x1.0cbd6ep-17f, 0x1.e7b844p-16f},
        {0x1.dabc6ep+7f, 0x1.42d676p+3f, 0x1.db2a26p+7f},
        {0x1.e6ba68p-9f, 0x1.53c462p-12f, 0x1.e893dep-9f},
        {0x1.d1d868p+12f, 0x1.56a382p+11f, 0x1.f0595p+12f},
        {0x1p-149f, 0x1p-149f, 0x1p-149f},  // sqrt(2) units of the smallest subnormal
        {0x3p-149f, -0x4p-149f, 0x5p-149f},
    };
    // Exact equality rather than a tolerance: each result must be the correctly rounded float.
    for (const auto& c : cases) {
        EXPECT_EQ(tarvik_hypotf(c.x, c.y), c.want) << "hypotf(" << c.x << ", " << c.y << ")";
    }
    // 3e38 times the square root of 2 is about 4.24e38, above float max (about 3.4e38), so the
    // result is infinity and nothing is reported.
    auto top = probe([] { return tarvik_hypotf(3e38f, 3e38f); });
    EXPECT_EQ(top.value, INFINITY);
    EXPECT_EQ(top.error, untouched);
}

// EXPECT_DOUBLE_EQ allows a few ulps. probe also requires errno to stay EINTR for each finite
// case, including the largest double.
TEST(Cbrt, ExactCubesSignsAndTheTopOfTheRange) {
    struct {
        double x, want;
    } cases[] = {
        {8.0, 2.0},       {-64.0, -4.0}, {27.0, 3.0},
        {1e-300, 1e-100}, {0.001, 0.1},  {std::numeric_limits<double>::max(), 5.643803094122362e102},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.x);
        auto r = probe([&] { return tarvik_cbrt(c.x); });
        EXPECT_DOUBLE_EQ(r.value, c.want);
        EXPECT_EQ(r.error, untouched);
    }
    EXPECT_TRUE(same_value(tarvik_cbrt(-0.0), -0.0));
    EXPECT_EQ(tarvik_cbrt(-inf), -inf);
    EXPECT_EQ(tarvik_cbrtf(-125.0f), -5.0f);
    EXPECT_EQ(tarvik_cbrtl(1000.0L), 10.0L);
}

TEST(Cbrt, SubnormalArgumentsConverge) {
    for (double x : {std::numeric_limits<double>::denorm_min(), 3e-320, 1e-310, 2.5e-308}) {
        SCOPED_TRACE(x);
        const double r = tarvik_cbrt(x);
        // std::cbrt is the reference. The tolerance is relative, 1e-15 of the expected root, so it
        // scales down with the tiny results.
        EXPECT_NEAR(r, std::cbrt(x), std::cbrt(x) * 1e-15);
    }
}

}  // namespace
