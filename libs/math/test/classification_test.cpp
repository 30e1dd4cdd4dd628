// The classification templates, each instantiated by its width's library.
#include <cerrno>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <tarvik/math/c99.hpp>

namespace {

namespace tr1 = tarvik::math::tr1;

// Typed fixture with no state; TYPED_TEST_SUITE runs every test in it once each for float, double
// and long double, so the classification templates are checked at all three widths.
template <class T>
class Classification : public testing::Test {};
using Widths = testing::Types<float, double, long double>;
TYPED_TEST_SUITE(Classification, Widths);

TYPED_TEST(Classification, EveryClassFromTheBitsAlone) {
    using T = TypeParam;
    using L = std::numeric_limits<T>;
    // Each case pairs a value with the FP_ class it must get; both signs of zero, subnormals, NaNs
    // and infinities are listed, so the sign never changes the class.
    struct {
        T x;
        int cls;
    } cases[] = {
        {T(0), FP_ZERO},
        {-T(0), FP_ZERO},
        {L::denorm_min(), FP_SUBNORMAL},
        {-L::denorm_min(), FP_SUBNORMAL},
        {L::min(), FP_NORMAL},
        {L::max(), FP_NORMAL},
        {T(-1.5), FP_NORMAL},
        {L::infinity(), FP_INFINITE},
        {-L::infinity(), FP_INFINITE},
        {L::quiet_NaN(), FP_NAN},
        {-L::quiet_NaN(), FP_NAN},
        {L::signaling_NaN(), FP_NAN},
    };
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<long double>(c.x));
        // errno is preset to EINTR and compared after the calls, so a classifier that writes errno
        // at all, even zero, fails.
        errno = EINTR;
        EXPECT_EQ(tr1::fpclassify(c.x), c.cls);
        // The predicates follow from the class: for -denorm_min, FP_SUBNORMAL gives isfinite true
        // and isnormal false.
        EXPECT_EQ(tr1::isfinite(c.x), c.cls != FP_INFINITE && c.cls != FP_NAN);
        EXPECT_EQ(tr1::isinf(c.x), c.cls == FP_INFINITE);
        EXPECT_EQ(tr1::isnan(c.x), c.cls == FP_NAN);
        EXPECT_EQ(tr1::isnormal(c.x), c.cls == FP_NORMAL);
        EXPECT_EQ(tr1::signbit(c.x), std::signbit(c.x));
        EXPECT_EQ(errno, EINTR);
    }
    EXPECT_TRUE(tr1::signbit(-T(0)));
    EXPECT_FALSE(tr1::signbit(T(0)));
}

}  // namespace
