// The library's own long double exponential, logarithm and power (the ones
// the Windows build uses in place of the C run-time's): every result within
// one ulp of the exact value (60-digit arithmetic on the long double
// argument), subnormal results included, and the special values without an
// errno report. They are plain long double code, so every build checks them.
#include <cerrno>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "../src/exp_log_long_double.hpp"
#include "errno_probe.hpp"

namespace {

namespace own = tarvik::math::detail::own;
using tarvik_math_test::probe;
using tarvik_math_test::untouched;
using ld = long double;

constexpr ld inf = std::numeric_limits<ld>::infinity();
constexpr ld nan = std::numeric_limits<ld>::quiet_NaN();

// |got - want| in units of the last place of want (64-bit significand, the
// subnormal spacing below the normal range).
double ulps(ld got, ld want) {
    if (std::isnan(got) || std::isinf(got) != std::isinf(want)) return INFINITY;
    if (got == want) return 0;
    const int exponent = std::fpclassify(want) == FP_NORMAL ? std::ilogb(want) : -16382;
    return static_cast<double>(std::fabs(std::ldexp(got - want, 63 - exponent)));
}

struct unary_case {
    ld x, want;
};

TEST(OwnExp, WithinOneUlpFromTheSubnormalsToTheTopOfTheRange) {
    const unary_case cases[] = {
        {0x999999999999999ap-65L, 0xacc82c6460d4ad23p-63L},      // 0.3
        {-0xb333333333333333p-64L, 0xfe406dceeaaa0e3dp-65L},     // -0.7
        {0xa000000000000000p-63L, 0xdf61c76d87d77f2cp-62L},      // 1.25
        {0xc900000000000000p-57L, 0xfe61bd3b7cf3af03p+81L},      // 100.5
        {0xfa20000000000000p-54L, 0xaad398ccb2c1d747p+1380L},    // 1000.5
        {0xb172000000000000p-50L, 0xfa13dba329dd768dp+16320L},   // 11356.5, near the top
        {-0xb16c000000000000p-50L, 0x92cf78ab801959c5p-16445L},  // -11355, lowest normals
        {-0xb1a9000000000000p-50L, 0x24acb5eda94p-16445L},       // -11370.25, subnormal
        {-0xb21c000000000000p-50L, 0x1p-16445L},                 // -11399, smallest subnormal
        {0xa2425ff75e14fc32p-163L, 1.0L},                        // 1e-30
    };
    for (const unary_case& c : cases) {
        EXPECT_LE(ulps(own::exp(c.x), c.want), 1) << "exp(" << c.x << ") = " << own::exp(c.x);
    }
}

TEST(OwnExp, SpecialValuesAndTheEndsOfTheRangeLeaveErrnoAlone) {
    const struct {
        ld x, want;
    } cases[] = {
        {inf, inf}, {-inf, 0}, {11400.0L, inf}, {-11500.0L, 0}, {0.0L, 1}, {-0.0L, 1},
    };
    for (const auto& c : cases) {
        const auto got = probe([&] { return own::exp(c.x); });
        EXPECT_EQ(got.value, c.want) << "exp(" << c.x << ")";
        EXPECT_EQ(got.error, untouched) << "exp(" << c.x << ")";
    }
    EXPECT_TRUE(std::isnan(own::exp(nan)));
}

TEST(OwnExp, MinusOneRoundsOnce) {
    const unary_case cases[] = {
        {0xc000000000000000p-64L, 0x8ef9db467dcf7bd5p-63L},    // 0.75
        {-0xc000000000000000p-64L, -0x8712fc5040ca06b4p-64L},  // -0.75
        {0x800001ad7f29abcbp-64L, 0xa6129ba5ff3e2f30p-64L},    // 0.5000001
        {0xa000000000000000p-61L, 0x9369c4cb819c78fbp-56L},    // 5
        {-0xa000000000000000p-59L, -0xfffffff725bcd506p-64L},  // -20
        {0xae00000000000000p-58L, 0xd85a05650042e43dp-1L},     // 43.5
    };
    for (const unary_case& c : cases) {
        // Within the bound where e^x alone, rounded before the subtraction,
        // would be up to two ulps off.
        EXPECT_LE(ulps(own::exp_minus_one(c.x), c.want), 0.5001)
            << "exp_minus_one(" << c.x << ") = " << own::exp_minus_one(c.x);
    }
}

TEST(OwnLog, WithinOneUlpNearOneAndOverTheWholeRange) {
    const unary_case cases[] = {
        {0x999999999999999ap-65L, -0x9a1bc7e5ed390372p-63L},     // 0.3
        {0x8000000036f9bfb4p-63L, 0xdbe6fecfd0c6bde6p-97L},      // 1 + 1e-10
        {0xffffffff920c8099p-64L, -0xdbe6fece2f394219p-97L},     // 1 - 1e-10
        {0xffffffffffffffffp-64L, -0x8000000000000000p-127L},    // 1 - 2^-64
        {0xfffffffffffffffep-64L, -0x8000000000000001p-126L},    // 1 - 2^-63
        {0xffd0000000000000p-64L, -0xc0120240510c284dp-74L},     // 1 - 3 * 2^-12
        {0xff80000000000000p-64L, -0x80200aaeac44ef38p-72L},     // 1 - 2^-9
        {0xff7fffffffffffffp-64L, -0x80200aaeac44f039p-72L},     // just below 1 - 2^-9
        {0xc000000000000000p-63L, 0xcf991f65fcc25f96p-65L},      // 1.5
        {0xd1ba8323fe558c61p+13224L, 0x8fe95c8a78a8b80ep-50L},   // 1e4000
        {0x84cdd5655cef9e7dp-13350L, -0x8fe73d2d758622dcp-50L},  // 1.7e-4000
        {0x132976ab26p-16445L, -0xb1b6afde78e7be26p-50L},        // 3e-4940, subnormal
    };
    for (const unary_case& c : cases) {
        EXPECT_LE(ulps(own::log(c.x), c.want), 1) << "log(" << c.x << ") = " << own::log(c.x);
    }
    EXPECT_EQ(own::log(1.0L), 0);
    // The smallest subnormal: -16445 ln 2.
    EXPECT_LE(ulps(own::log(0x1p-16445L), -0xb21b38b6aa03736cp-50L), 1);
}

TEST(OwnLog, SpecialValuesLeaveErrnoAlone) {
    const struct { ld x, want; } cases[] = {{0.0L, -inf}, {-0.0L, -inf}, {inf, inf}};
    for (const auto& c : cases) {
        const auto got = probe([&] { return own::log(c.x); });
        EXPECT_EQ(got.value, c.want) << "log(" << c.x << ")";
        EXPECT_EQ(got.error, untouched) << "log(" << c.x << ")";
    }
    for (ld x : {-1.0L, -inf, nan}) {
        const auto got = probe([&] { return own::log(x); });
        EXPECT_TRUE(std::isnan(got.value)) << "log(" << x << ")";
        EXPECT_EQ(got.error, untouched) << "log(" << x << ")";
    }
}

TEST(OwnPow, LargeExponentsKeepTheirAccuracy) {
    // y ln x in the thousands: each unit in the last place of the product is
    // 2^-50 relative in the result, so ln x must be carried beyond 64 bits.
    const struct {
        ld x, y, want;
    } cases[] = {
        {0xfb60000000000000p-54L, 0xfa00000000000000p-54L, 0xcf8eaf609c364042p+9910L},   // 1005.5^1000
        {0xdc28000000000000p-53L, 0xba50000000000000p-53L, 0x8d5ee347e4947e3ap+16008L},  // 1761.25^1490.5
        {0xb080000000000000p-56L, 0xab00000000000000p-56L, 0x998f9c281f906f47p+1213L},   // 176.5^171
        {0x800346dc5d638866p-63L, 0xc350000000000000p-47L, 0xabfee97f322305a7p-49L},     // 1.0001^1e5
        {0xf000000000000000p-61L, 0.5L, 0xaf456e91b52c7784p-62L},                        // 7.5^0.5
        {3.0L, -2.0L, 0xe38e38e38e38e38ep-67L},                                          // 3^-2
        {0.5L, 16440.0L, 0x20p-16445L},                                                  // subnormal
    };
    for (const auto& c : cases) {
        EXPECT_LE(ulps(own::pow(c.x, c.y), c.want), 1)
            << "pow(" << c.x << ", " << c.y << ") = " << own::pow(c.x, c.y);
    }
    // Past the top and below the bottom of the range, silently.
    const auto over = probe([] { return own::pow(1761.25L, 1600.0L); });
    EXPECT_EQ(over.value, inf);
    EXPECT_EQ(over.error, untouched);
    const auto under = probe([] { return own::pow(0.5L, 16500.0L); });
    EXPECT_EQ(under.value, 0);
    EXPECT_EQ(under.error, untouched);
}

TEST(OwnPow, BasesNearOneWithHugeExponents) {
    // |x - 1| tiny and |y| far beyond 2^40, y ln x still in range: ln x is
    // carried to its own relative accuracy, also just below 1.
    const struct {
        ld x, y, want;
    } cases[] = {
        {0x8000000000000008p-63L, 0x1p70L, 0x9fc169073a8cf91bp1414L},    // (1 + 2^-60)^(2^70) ~ e^1024
        {0xfffffffffffffffep-64L, 0x1p75L, 0xd3007fc4b14648adp-5973L},   // (1 - 2^-63)^(2^75) ~ e^-4096
        {0x8000000000002000p-63L, 0x1p41L, 0x80401002ab000881p-63L},     // (1 + 2^-50)^(2^41) ~ e^(1/512)
        {0xffffffffffffffffp-64L, -0x1p76L, 0x9b4c119529dabe78p5846L},   // (1 - 2^-64)^(-2^76)
        {0x8000000000000001p-63L, 0x1p76L, 0xbc6a67ca24e9a2abp11755L},   // (1 + 2^-63)^(2^76)
        {0xffffffffff000000p-64L, -0x1p50L, 0x9fc169087a0fdf23p1414L},   // (1 - 2^-40)^(-2^50)
        {0xfffff00000000000p-64L, -0x1p33L, 0xbd27308e7382bda6p11755L},  // (1 - 2^-20)^(-2^33)
    };
    for (const auto& c : cases) {
        EXPECT_LE(ulps(own::pow(c.x, c.y), c.want), 1)
            << "pow(" << c.x << ", " << c.y << ") = " << own::pow(c.x, c.y);
    }
    // Truly out of range, silently.
    const struct {
        ld x, y, want;
    } ends[] = {
        {1 + 0x1p-40L, 0x1p60L, inf},            // e^(2^20)
        {1 - 0x1p-40L, 0x1p60L, 0},              // e^(-2^20)
        {0x8000000000000001p-63L, -0x1p80L, 0},  // e^(-2^17)
        {1.0L, 1e4000L, 1},                      // 1 to any power
        {1.0L, -1e4000L, 1},                     // the same
    };
    for (const auto& c : ends) {
        const auto got = probe([&] { return own::pow(c.x, c.y); });
        EXPECT_EQ(got.value, c.want) << "pow(" << c.x << ", " << c.y << ")";
        EXPECT_EQ(got.error, untouched) << "pow(" << c.x << ", " << c.y << ")";
    }
}

}  // namespace
