// nextafter and nexttoward in the three widths, including the step from zero
// under the calling thread's flush-to-zero and denormals-are-zero modes.
#include <cerrno>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#if defined(__SSE__)
#  include <xmmintrin.h>
#endif

#include <tarvik/math/c99.hpp>

#include "errno_probe.hpp"

namespace {

using namespace tarvik_math_test;

// Expected result of stepping from infinity toward a finite value.
constexpr double dmax = std::numeric_limits<double>::max();
// The smallest positive subnormal, expected as the first step away from zero.
constexpr double dtrue_min = std::numeric_limits<double>::denorm_min();

// Stepping down from a power of two moves by half the upward step. From 1.0 the step up is 2^-52
// and the step down is 2^-53; from 2^-1000 they are 2^-1052 and 2^-1053. Below the smallest normal
// the spacing is uniform, so 3 * dtrue_min steps up to 4 * dtrue_min and dtrue_min steps down to
// 0.
TEST(Nextafter, DoubleStepsAndEdges) {
    struct {
        double x, y, want;
    } cases[] = {
        {0.0, 1.0, dtrue_min},
        {-0.0, -1.0, -dtrue_min},
        {1.0, 2.0, 1 + 0x1p-52},
        {1.0, 0.0, 1 - 0x1p-53},
        {-1.0, 0.0, -1 + 0x1p-53},
        {-1.0, -2.0, -1 - 0x1p-52},
        {inf, 0.0, dmax},
        {-inf, 0.0, -dmax},
        {1.0, quiet_nan, 1 - 0x1p-53},
        {3.0, 3.0, 3.0},
        {0.0, -0.0, 0.0},
        {-0.0, 0.0, -0.0},
        {0x1p-1000, 1.0, 0x1p-1000 + 0x1p-1052},  // below the scaling threshold
        {0x1p-1000, 0.0, 0x1p-1000 - 0x1p-1053},
        {std::numeric_limits<double>::min(), 0.0, std::numeric_limits<double>::min() - dtrue_min},
        {-std::numeric_limits<double>::min(), 0.0, -std::numeric_limits<double>::min() + dtrue_min},
        {3 * dtrue_min, 1.0, 4 * dtrue_min},
        {dtrue_min, -1.0, 0.0},
    };
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " -> " << c.y);
        // errno must stay untouched for every case, including steps into the subnormals and from
        // infinity.
        auto r = probe([&] { return tarvik_nextafter(c.x, c.y); });
        EXPECT_TRUE(same_value(r.value, c.want)) << r.value;
        EXPECT_EQ(r.error, untouched);
        // A double direction converts exactly to long double, so nexttoward must give the same
        // value as nextafter.
        EXPECT_TRUE(same_value(tarvik_nexttoward(c.x, c.y), c.want));
    }
}

TEST(Nextafter, EveryWidthStepsToItsOwnNeighbour) {
    EXPECT_EQ(tarvik_nextafterf(1.0f, 2.0f), 1 + 0x1p-23f);
    EXPECT_EQ(tarvik_nexttowardf(1.0f, 2.0L), 1 + 0x1p-23f);
    // 1 + 2^-60 has no float form but is above 1, so the direction is compared at long double
    // width.
    EXPECT_EQ(tarvik_nexttowardf(1.0f, 1.0L + 0x1p-60L), 1 + 0x1p-23f);  // wider direction
    EXPECT_EQ(tarvik_nextafterf(0.0f, 1.0f), std::numeric_limits<float>::denorm_min());
    // 2^-120 is a normal float, so the step down is 2^(-120-24) = 2^-144.
    EXPECT_EQ(tarvik_nextafterf(0x1p-120f, 0.0f), 0x1p-120f - 0x1p-144f);
    // With a 64-bit significand, one ulp at 1.0 is 2^-63, and just below 1.0 it is 2^-64.
    EXPECT_EQ(tarvik_nextafterl(1.0L, 2.0L), 1 + 0x1p-63L);
    EXPECT_EQ(tarvik_nextafterl(1.0L, 0.0L), 1 - 0x1p-64L);
    EXPECT_EQ(tarvik_nextafterl(0.0L, 1.0L), std::numeric_limits<long double>::denorm_min());
    // 2^-16380 is still normal, so the step up is 2^(-16380-63) = 2^-16443.
    EXPECT_EQ(tarvik_nextafterl(0x1p-16380L, 1.0L), 0x1p-16380L + 0x1p-16443L);
    EXPECT_EQ(tarvik_nextafterl(std::numeric_limits<long double>::infinity(), 0.0L),
              std::numeric_limits<long double>::max());
}

TEST(Nextafter, LongDoubleNamesShareOneEntryPoint) {
    // 0x1p-16400 is a long double subnormal; NaN is included as both argument and direction.
    const long double xs[] = {0.0L, -0.0L, 1.0L, -3.5L, 0x1p-16400L, NAN};
    const long double ys[] = {1.0L, -1.0L, 0.0L, NAN};
    for (long double x : xs) {
        for (long double y : ys) {
            auto a = probe([&] { return tarvik_nextafterl(x, y); });
            auto b = probe([&] { return tarvik_nexttowardl(x, y); });
            // Both names take long double directions, so they must agree on the value and on errno
            // for every pair.
            EXPECT_TRUE(same_value(a.value, b.value));
            EXPECT_EQ(a.error, b.error);
        }
    }
}

#if defined(__SSE__)
// Sets MXCSR bits for the scope, restoring the caller's register afterwards.
class mxcsr_bits {
public:
    // Saves the whole register before ORing in bits, so the destructor can put back exactly what
    // the caller had.
    explicit mxcsr_bits(unsigned bits) : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | bits); }
    ~mxcsr_bits() { _mm_setcsr(saved_); }
    // Copying would restore the register twice, possibly out of order.
    mxcsr_bits(const mxcsr_bits&) = delete;
    mxcsr_bits& operator=(const mxcsr_bits&) = delete;

private:
    unsigned saved_;
};

TEST(Nextafter, StepFromZeroIsTheSmallestNormalWhileFlushing) {
    // The checks run after the scope closes, so the test framework itself runs under the caller's
    // mode.
    for (unsigned bits : {0x8000u, 0x40u}) {  // flush-to-zero, denormals-are-zero
        SCOPED_TRACE(bits);
        double d;
        float f;
        {
            mxcsr_bits mode(bits);
            d = tarvik_nextafter(0.0, 1.0);
            f = tarvik_nextafterf(-0.0f, -1.0f);
        }
        // While flushing, the step from zero is expected to be the smallest normal in the
        // direction of y, with sign: -0.0f toward -1 gives -FLT_MIN.
        EXPECT_EQ(d, std::numeric_limits<double>::min());
        EXPECT_EQ(f, -std::numeric_limits<float>::min());
    }
    EXPECT_EQ(tarvik_nextafter(0.0, 1.0), dtrue_min);  // the mode is read at every call
}
#endif

}  // namespace
