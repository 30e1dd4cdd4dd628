// The long double functions in the 80-bit format over its whole range:
// arguments far outside the double range (where a double evaluation gives 0
// or infinity), arguments whose 64 significand bits matter, and results
// beyond the double range, each against its exact value (computed with
// 60-digit arithmetic for the argument rounded to long double) within the
// function's accuracy bound.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include <tarvik/math/c99.hpp>

namespace {

// |got - want| in units of the last place of want (64-bit significand, the
// subnormal spacing below the normal range).
double ulps(long double got, long double want) {
    // A NaN result, or an infinite result where want is finite (or the reverse), gives infinity,
    // so it exceeds every bound in the table.
    if (std::isnan(got) || std::isinf(got) != std::isinf(want)) return INFINITY;
    if (got == want) return 0;
    // For a normal want, ilogb gives e with 2^e <= |want| < 2^(e+1), and with a 64-bit significand
    // one ulp is 2^(e-63). For a zero or subnormal want, e is fixed at -16382, which makes the ulp
    // 2^-16445, the subnormal spacing.
    const int exponent = std::fpclassify(want) == FP_NORMAL ? std::ilogb(want) : -16382;
    // Scaling the difference by 2^(63-e) expresses it in ulps. For want = 1.0 (e = 0) and got = 1
    // + 2^-62, the result is 2^-62 * 2^63 = 2.
    return static_cast<double>(std::fabs(std::ldexp(got - want, 63 - exponent)));
}

// One test point: a long double argument and the exact result for that argument, written with more
// digits than long double holds, so the literal rounds to the nearest long double.
struct point {
    long double x, want;
};
// One function under test with its points; the name is used only in failure messages.
struct function_cases {
    const char* name;
    long double (*f)(long double);
    // The largest ulps() distance accepted at any of this function's points.
    double bound;  // ulps
    std::vector<point> points;
};

const function_cases table[] = {
    {"expm1l",
     tarvik_expm1l,
     2,
     {
         {2.7e-2592L, 2.69999999999999999996367e-2592L},
         {-3.1e-4000L, -3.10000000000000000006709e-4000L},
         {1e-30L, 1.00000000000000000003169e-30L},
         {0.3L, 0.34985880757600310399838L},
         {-0.45L, -0.362371848378226706849343L},
         {0.75L, 1.11700001661267466854537L},
         {-1.25L, -0.713495203139809899675115L},
         {5000L, 2.9676283840236670689663e+2171L},
         {11355L, 2.59323581763474522709096e+4931L},
         {-11000L, -1.0L},
     }},
    {"log1pl",
     tarvik_log1pl,
     2,
     {
         {1.96e-2370L, 1.96000000000000000008011e-2370L},
         {-0.999999999999999722661L, -35.8212913931377664938339L},
         {-0.49L, -0.67334455326376559640821L},
         {-0.3L, -0.356674943938732378928127L},
         {0.45L, 0.371563556432483033740571L},
         {0.9L, 0.641853886172394775979623L},
         {1e4000L, 9210.34037197618273607196L},
         {-1e-4000L, -9.99999999999999999987258e-4001L},
     }},
    {"asinhl",
     tarvik_asinhl,
     3,
     {
         {-1.46e-2378L, -1.45999999999999999995747e-2378L},
         {1e-10L, 1.00000000000000000001671e-10L},
         {0.3L, 0.295673047563422439113095L},
         {0.75L, 0.693147180559945309417232L},
         {1e5L, 12.2060726455551737295063L},
         {1e4000L, 9211.03351915674268138138L},
         {-2e4900L, -11284.053250031943742307L},
     }},
    {"acoshl",
     tarvik_acoshl,
     3,
     {
         {1.0000000000000000001L, 4.65661287307739257808293e-10L},
         {1.000000000000001L, 4.47204575934410709788967e-8L},
         {1.25L, 0.693147180559945309417232L},
         {3L, 1.76274717403908605046522L},
         {1e4000L, 9211.03351915674268138138L},
     }},
    {"atanhl",
     tarvik_atanhl,
     3,
     {
         {3e-4000L, 2.99999999999999999996177e-4000L},
         {0.3L, 0.309519604203111715485982L},
         {-0.7L, -0.867300527694053194405886L},
         {0.99999999999999999L, 19.9198154893937297440372L},
         {-0.999999999999999999L, -21.0820974892501402097122L},
     }},
    {"cbrtl",
     tarvik_cbrtl,
     2,
     {
         {5.7e-3754L, 8.29134434184969737166571e-1252L},
         {-1e-4940L, -2.15443469002904938482547e-1647L},
         {27L, 3.0L},
         {1e4932L, 1.00000000000000000000201e+1644L},
         {-3e-4000L, -6.69432950082169521879816e-1334L},
     }},
    {"erfl",
     tarvik_erfl,
     2,
     {
         {2.2e-3626L, 2.48243416761012766250598e-3626L},
         {1e-4940L, 1.12837916709105914567652e-4940L},
         {0.3L, 0.328626759459127427650095L},
         {-1.2L, -0.91031397822963538025L},
         {3.5L, 0.999999256901627658587254L},
         {6.5L, 0.999999999999999999961579L},
     }},
    {"erfcl",
     tarvik_erfcl,
     3,
     {
         {0.3L, 0.671373240540872572349905L},
         {-1.2L, 1.91031397822963538025L},
         {3.5L, 7.43098372341412745523684e-7L},
         {15L, 7.21299417245120666656507e-100L},
         {27L, 5.23704892378925568501607e-319L},
         {50L, 2.07092077884165604844845e-1088L},
         {100L, 6.40596142492173203902134e-4346L},
     }},
    {"tgammal",
     tarvik_tgammal,
     12,
     {
         {0.5L, 1.77245385090551602729817L},
         {-0.5L, -3.54490770181103205459633L},
         {30.5L, 4.82269693349090860109175e+31L},
         {171.5L, 9.48336756682479933625341e+307L},
         {1000.5L, 1.27230119569505546418224e+2566L},
         {1754.5L, 4.72560609255026086660917e+4928L},
         {-180.5L, -1.16315900482788208051179e-330L},
         {-1000.5L, -2.46798686733393436083165e-2569L},
         {1e-4000L, 1.00000000000000000001274e+4000L},
     }},
    {"lgammal",
     tarvik_lgammal,
     8,
     {
         {0.5L, 0.572364942924700087071714L},
         {-0.5L, 1.26551212348464539648895L},
         {50L, 144.565743946344886008918L},
         {1000.5L, 5908.67417584867748868387L},
         {1e4000L, 9.20934037197618273604016e+4003L},
         {-1000.5L, -5914.4377011168518766097L},
         {3e-4000L, 9209.24175968751462638058L},
     }},
};

// Every point of every function is checked. EXPECT_LE does not abort the test, so one failure
// still lets the remaining points report.
TEST(LongDouble, EveryFunctionCoversTheWhole80BitRange) {
    for (const function_cases& fn : table) {
        for (const point& p : fn.points) {
            // Calls the function through the table's pointer, so every entry is checked in the
            // same way.
            const long double got = fn.f(p.x);
            EXPECT_LE(ulps(got, p.want), fn.bound)
                << fn.name << "(" << p.x << ") = " << got << ", want " << p.want;
        }
    }
}

// A direct sqrt(x*x + y*y) would overflow for 1e4000, because the square 1e8000 is beyond the long
// double range. It would also lose the subnormal arguments entirely.
TEST(LongDouble, HypotOutsideTheDoubleRange) {
    struct {
        // The third case's arguments round to the subnormal grid, so the exact hypot of the stored
        // values is slightly below 5e-4940.
        long double x, y, want;
    } cases[] = {
        {-5.9e-856L, 3.8e-871L, 5.89999999999999999996008e-856L},
        {1e4000L, 1e4000L, 1.4142135623730950487968e+4000L},
        {3e-4940L, -4e-4940L, 4.99999999998026626000593e-4940L},
    };
    for (auto c : cases) {
        const long double got = tarvik_hypotl(c.x, c.y);
        // Two ulps for every case. For the subnormal want, ulps() measures in units of the
        // subnormal spacing.
        EXPECT_LE(ulps(got, c.want), 2) << "hypotl(" << c.x << ", " << c.y << ") = " << got;
    }
}

}  // namespace
