// The library's own long double sine and cosine (the ones the gamma
// reflection uses): every result within one ulp of the exact value
// (120-digit arithmetic on the long double argument), on both sides of the
// switch at pi/4 and up to and past pi/2, where the cosine nears zero and
// must keep its relative accuracy. They are plain long double code, so
// every build checks them, and an emulated x87 computes them as a real one.
#include <cmath>

#include <gtest/gtest.h>

#include "../src/sin_cos_long_double.hpp"

namespace {

namespace own = tarvik::math::detail::own;
using ld = long double;

// |got - want| in units of the last place of want (64-bit significand).
double ulps(ld got, ld want) {
    if (std::isnan(got) || std::isinf(got)) return INFINITY;
    if (got == want) return 0;
    return static_cast<double>(std::fabs(std::ldexp(got - want, 63 - std::ilogb(want))));
}

TEST(OwnSinCos, WithinOneUlpFromZeroToPastHalfPi) {
    const struct {
        ld x, sin, cos;
    } cases[] = {
        {0xa2425ff75e14fc32p-163L, 0xa2425ff75e14fc32p-163L, 0x8000000000000000p-63L},    // 1e-30
        {0xcccccccccccccccdp-67L, 0xcc75765c5e595e98p-67L, 0xfeb897cd40be0413p-64L},      // 0.1
        {0x8000000000000000p-64L, 0xf57743a2582f7f44p-65L, 0xe0a94032dbea7ceep-64L},      // 0.5
        {-0x999999999999999ap-65L, -0x974e6cadd5d19c2bp-65L, 0xf490eea1784dd2c9p-64L},    // -0.3
        {0xc90fdaa22168c235p-64L, 0xb504f333f9de6485p-64L, 0xb504f333f9de6484p-64L},      // pi/4
        {0xc90fdaa22168c236p-64L, 0xb504f333f9de6485p-64L, 0xb504f333f9de6483p-64L},      // next above
        {0x8000000000000000p-63L, 0xd76aa47848677021p-64L, 0x8a51407da8345c92p-64L},      // 1
        {-0x999999999999999ap-63L, -0xee9a1d10d2ae246ap-64L, 0xb986f4a1dbce99b1p-65L},    // -1.2
        {0xc000000000000000p-63L, 0xff5bd4d9636c56f3p-64L, 0x90deaa7e2fcd3a20p-67L},      // 1.5
        {0xc90fda6896c24ec5p-63L, 0xffffffffffffe622p-64L, 0xe62a99cdbf1311cap-89L},      // 1.5707963
        {0xc90fdaa22168c234p-63L, 0x8000000000000000p-63L, 0xc4c6628b80dc1cd1p-127L},     // below pi/2
        {0xc90fdaa22168c235p-63L, 0x8000000000000000p-63L, -0xece675d1fc8f8cbbp-129L},    // above pi/2
        {-0xc90fdaa22168c235p-63L, -0x8000000000000000p-63L, -0xece675d1fc8f8cbbp-129L},  // below -pi/2
        {0x8000000000000000p-62L, 0xe8c7b7568da22efdp-64L, -0xd51132ba9b902522p-65L},     // 2
        {0x9666666666666666p-62L, 0xb6231e1e364f4616p-64L, -0xb3e5011336c5801ep-64L},     // 2.35
    };
    for (const auto& c : cases) {
        EXPECT_LE(ulps(own::sin(c.x), c.sin), 1) << "sin(" << c.x << ") = " << own::sin(c.x);
        EXPECT_LE(ulps(own::cos(c.x), c.cos), 1) << "cos(" << c.x << ") = " << own::cos(c.x);
    }
}

TEST(OwnSinCos, ZerosKeepTheirSignAndNaNsPass) {
    EXPECT_EQ(own::sin(0.0L), 0);
    EXPECT_FALSE(std::signbit(own::sin(0.0L)));
    EXPECT_EQ(own::sin(-0.0L), 0);
    EXPECT_TRUE(std::signbit(own::sin(-0.0L)));
    EXPECT_EQ(own::cos(0.0L), 1);
    EXPECT_EQ(own::cos(-0.0L), 1);
    // The smallest subnormal: sin x = x, cos x = 1.
    EXPECT_EQ(own::sin(0x1p-16445L), 0x1p-16445L);
    EXPECT_EQ(own::cos(0x1p-16445L), 1);
    EXPECT_TRUE(std::isnan(own::sin(std::nanl(""))));
    EXPECT_TRUE(std::isnan(own::cos(std::nanl(""))));
}

}  // namespace
