// Windows may start a thread with the x87 unit at 53-bit precision. The long
// double functions evaluate at 64 bits whatever the caller has set, and give
// the caller its control word back. Expected values are exact (60-digit
// arithmetic), held to the same bounds as at full precision.
#include <cmath>
#include <cstdint>
#include <thread>

#include <gtest/gtest.h>

#include <tarvik/math/c99.hpp>

namespace {

unsigned short control_word() {
    unsigned short w;
    __asm__ volatile("fnstcw %0" : "=m"(w));
    return w;
}
void set_control_word(unsigned short w) { __asm__ volatile("fldcw %0" : : "m"(w)); }

constexpr unsigned short precision_field = 0x300;
constexpr unsigned short double_precision = 0x200;

double ulps(long double got, long double want) {
    if (std::isnan(got) || std::isinf(got) != std::isinf(want)) return INFINITY;
    if (got == want) return 0;
    const int exponent = std::fpclassify(want) == FP_NORMAL ? std::ilogb(want) : -16382;
    return static_cast<double>(std::fabs(std::ldexp(got - want, 63 - exponent)));
}

TEST(PrecisionControl, ThreadsAt53BitsGetFullLongDoubleResultsAndKeepTheirSetting) {
    std::thread([] {
        const unsigned short caller =
            static_cast<unsigned short>((control_word() & ~precision_field) | double_precision);
        set_control_word(caller);
        const struct {
            const char* call;
            long double (*f)(long double);
            long double x, want;
            double bound;
        } cases[] = {
            {"tgammal", tarvik_tgammal, 1000.5L, 1.27230119569505546418224e+2566L, 12},
            {"lgammal", tarvik_lgammal, 0.5L, 0.572364942924700087071714L, 8},
            {"expm1l", tarvik_expm1l, 0.75L, 1.11700001661267466854537L, 2},
            {"erfcl", tarvik_erfcl, 3.5L, 7.43098372341412745523684e-7L, 3},
            {"log1pl", tarvik_log1pl, 0.45L, 0.371563556432483033740571L, 2},
            {"cbrtl", tarvik_cbrtl, 27.0L, 3.0L, 0},
            // 2^62 + 1.5 needs all 64 bits: at 53 bits it would be 2^62.
            {"truncl", tarvik_truncl, 0x1.0000000000000006p62L, 0x1.0000000000000004p62L, 0},
        };
        for (const auto& c : cases) {
            const long double got = c.f(c.x);
            EXPECT_LE(ulps(got, c.want), c.bound) << c.call << "(" << c.x << ") = " << got;
            EXPECT_EQ(control_word(), caller) << c.call;
        }
        EXPECT_EQ(tarvik_llroundl(0x1.0000000000000006p62L), (std::int64_t{1} << 62) + 2);
        EXPECT_EQ(control_word(), caller);
    }).join();
}

}  // namespace
