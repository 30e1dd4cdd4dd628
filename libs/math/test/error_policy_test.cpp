// One table per error kind, each row a call in one of the three widths: the
// errno it must set and the value it must return. Also the rule that a
// successful call never touches errno.
#include <atomic>
#include <cerrno>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <tarvik/math/c99.hpp>

#include "errno_probe.hpp"

namespace {

using namespace tarvik_math_test;

// Largest finite values of each width. They are the expected results of the rounding-error rows
// and the arguments of the nextafter overflow rows.
constexpr double dmax = std::numeric_limits<double>::max();
constexpr float fmax_ = std::numeric_limits<float>::max();
constexpr long double lmax = std::numeric_limits<long double>::max();

// Tells check how to judge a row's value. Subnormal has one kind per width: a result that is
// subnormal in its own type is normal once widened to a long double with a wider exponent range,
// so the value must be narrowed back before it is classified.
enum class expect {
    quiet_nan,
    plus_inf,
    minus_inf,
    plus_zero,
    subnormal_double,
    subnormal_float,
    subnormal_long_double,
    normal,
    exact
};

// run returns long double, so float, double and integer results share one table. error is the
// errno expected after the call, where untouched means nothing was reported. value is read only
// for expect::exact and defaults to 0 otherwise.
struct row {
    std::string call;
    std::function<long double()> run;  // every width's result fits a long double
    int error;
    expect kind;
    long double value = 0;  // for expect::exact
};

// Each row goes through probe, which presets errno to EINTR. The errno check therefore tells an
// unchanged errno apart from one that was cleared, and happens before the value is judged.
void check(const std::vector<row>& rows) {
    for (const row& r : rows) {
        SCOPED_TRACE(r.call);
        const auto got = probe(r.run);
        EXPECT_EQ(got.error, r.error);
        const long double v = got.value;
        switch (r.kind) {
            case expect::quiet_nan:
                EXPECT_TRUE(std::isnan(v));
                break;
            case expect::plus_inf:
                EXPECT_EQ(v, std::numeric_limits<long double>::infinity());
                break;
            case expect::minus_inf:
                EXPECT_EQ(v, -std::numeric_limits<long double>::infinity());
                break;
            case expect::plus_zero:
                // A zero with its sign bit set fails here, so -0 never passes for +0.
                EXPECT_TRUE(v == 0 && !std::signbit(v)) << v;
                break;
            case expect::subnormal_double:
                // For erfc(27) the double result is subnormal. Held in a wider long double it
                // classifies as FP_NORMAL, so it is cast back to double first.
                EXPECT_EQ(std::fpclassify(static_cast<double>(v)), FP_SUBNORMAL) << v;
                break;
            case expect::subnormal_long_double:
                EXPECT_EQ(std::fpclassify(v), FP_SUBNORMAL) << v;
                break;
            case expect::subnormal_float:
                EXPECT_EQ(std::fpclassify(static_cast<float>(v)), FP_SUBNORMAL) << v;
                break;
            case expect::normal:
                EXPECT_EQ(std::fpclassify(v), FP_NORMAL) << v;
                break;
            case expect::exact:
                // Plain == is used, so exact rows need finite or infinite expected values; a NaN
                // would never match.
                EXPECT_EQ(v, r.value);
                break;
        }
    }
}

// Besides out-of-range arguments, a NaN argument to acoshl, asinh, cbrt, log1p's neighbours in
// this table and nextafter counts as a domain error here. The NaN rows in
// NanArgumentsFollowEachFunctionsRule expect other reports for other functions.
TEST(ErrorPolicy, DomainErrorsSetEdomAndReturnNan) {
    check({
        {"acosh(0.9999)", [] { return tarvik_acosh(0.9999); }, EDOM, expect::quiet_nan},
        {"acoshf(-inf)", [] { return tarvik_acoshf(-INFINITY); }, EDOM, expect::quiet_nan},
        {"acoshl(NaN)", [] { return tarvik_acoshl(NAN); }, EDOM, expect::quiet_nan},
        {"asinh(NaN)", [] { return tarvik_asinh(quiet_nan); }, EDOM, expect::quiet_nan},
        {"atanh(1.5)", [] { return tarvik_atanh(1.5); }, EDOM, expect::quiet_nan},
        {"atanhf(+inf)", [] { return tarvik_atanhf(INFINITY); }, EDOM, expect::quiet_nan},
        {"atanhl(-inf)", [] { return tarvik_atanhl(-inf); }, EDOM, expect::quiet_nan},
        {"cbrt(NaN)", [] { return tarvik_cbrt(quiet_nan); }, EDOM, expect::quiet_nan},
        {"cbrtf(NaN)", [] { return tarvik_cbrtf(NAN); }, EDOM, expect::quiet_nan},
        {"log1p(-1.5)", [] { return tarvik_log1p(-1.5); }, EDOM, expect::quiet_nan},
        {"log1pf(-2)", [] { return tarvik_log1pf(-2.0f); }, EDOM, expect::quiet_nan},
        {"log1pl(-1.5)", [] { return tarvik_log1pl(-1.5L); }, EDOM, expect::quiet_nan},
        {"nextafter(NaN, 1)", [] { return tarvik_nextafter(quiet_nan, 1.0); }, EDOM, expect::quiet_nan},
        {"nextafterf(NaN, 1)", [] { return tarvik_nextafterf(NAN, 1.0f); }, EDOM, expect::quiet_nan},
        {"nexttowardl(NaN, 1)", [] { return tarvik_nexttowardl(NAN, 1.0L); }, EDOM, expect::quiet_nan},
    });
}

// Gamma's poles are zero of either sign, the negative integers and -inf. They are reported as EDOM
// with a NaN result rather than ERANGE with an infinity, at all three widths and for lgamma too.
TEST(ErrorPolicy, PoleErrorsAreReportedLikeDomainErrors) {
    check({
        {"tgamma(0)", [] { return tarvik_tgamma(0.0); }, EDOM, expect::quiet_nan},
        {"tgamma(-0)", [] { return tarvik_tgamma(-0.0); }, EDOM, expect::quiet_nan},
        {"tgamma(-1)", [] { return tarvik_tgamma(-1.0); }, EDOM, expect::quiet_nan},
        {"tgamma(-inf)", [] { return tarvik_tgamma(-inf); }, EDOM, expect::quiet_nan},
        {"tgammaf(-3)", [] { return tarvik_tgammaf(-3.0f); }, EDOM, expect::quiet_nan},
        {"tgammal(-40)", [] { return tarvik_tgammal(-40.0L); }, EDOM, expect::quiet_nan},
        {"lgamma(-3)", [] { return tarvik_lgamma(-3.0); }, EDOM, expect::quiet_nan},
        {"lgamma(0)", [] { return tarvik_lgamma(0.0); }, EDOM, expect::quiet_nan},
        {"lgammaf(-2)", [] { return tarvik_lgammaf(-2.0f); }, EDOM, expect::quiet_nan},
        {"lgammal(-inf)", [] { return tarvik_lgammal(-inf); }, EDOM, expect::quiet_nan},
    });
}

// ERANGE with a signed infinity covers several cases: true overflow (expm1(709), tgamma(172));
// exact poles such as log1p(-1) and atanh(+1) or atanh(-1); infinite arguments to acosh, asinh and
// lgamma; hypot with an infinity beside a NaN; and nextafter stepping past the largest finite
// value.
TEST(ErrorPolicy, OverflowSetsErangeAndReturnsSignedInfinity) {
    check({
        {"log1p(-1)", [] { return tarvik_log1p(-1.0); }, ERANGE, expect::minus_inf},
        {"log1pf(-1)", [] { return tarvik_log1pf(-1.0f); }, ERANGE, expect::minus_inf},
        {"log1pl(-1)", [] { return tarvik_log1pl(-1.0L); }, ERANGE, expect::minus_inf},
        {"atanh(1)", [] { return tarvik_atanh(1.0); }, ERANGE, expect::plus_inf},
        {"atanh(-1)", [] { return tarvik_atanh(-1.0); }, ERANGE, expect::minus_inf},
        {"atanhf(1)", [] { return tarvik_atanhf(1.0f); }, ERANGE, expect::plus_inf},
        {"expm1(709)", [] { return tarvik_expm1(709.0); }, ERANGE, expect::plus_inf},
        {"expm1l(11356.5)", [] { return tarvik_expm1l(11356.5L); }, ERANGE, expect::plus_inf},
        {"tgammal(1756)", [] { return tarvik_tgammal(1756.0L); }, ERANGE, expect::plus_inf},
        {"tgammal(1e-4940)", [] { return tarvik_tgammal(1e-4940L); }, ERANGE, expect::plus_inf},
        {"expm1f(89)", [] { return tarvik_expm1f(89.0f); }, ERANGE, expect::plus_inf},
        {"acosh(+inf)", [] { return tarvik_acosh(inf); }, ERANGE, expect::plus_inf},
        {"acoshf(+inf)", [] { return tarvik_acoshf(INFINITY); }, ERANGE, expect::plus_inf},
        {"asinh(-inf)", [] { return tarvik_asinh(-inf); }, ERANGE, expect::minus_inf},
        {"asinhl(+inf)", [] { return tarvik_asinhl(inf); }, ERANGE, expect::plus_inf},
        {"tgamma(172)", [] { return tarvik_tgamma(172.0); }, ERANGE, expect::plus_inf},
        {"tgamma(1e-309)", [] { return tarvik_tgamma(1e-309); }, ERANGE, expect::plus_inf},
        {"tgamma(+inf)", [] { return tarvik_tgamma(inf); }, ERANGE, expect::plus_inf},
        {"tgammaf(36)", [] { return tarvik_tgammaf(36.0f); }, ERANGE, expect::plus_inf},
        {"lgamma(+inf)", [] { return tarvik_lgamma(inf); }, ERANGE, expect::plus_inf},
        {"lgammal(+inf)", [] { return tarvik_lgammal(inf); }, ERANGE, expect::plus_inf},
        {"hypot(+inf, NaN)", [] { return tarvik_hypot(inf, quiet_nan); }, ERANGE, expect::plus_inf},
        {"hypotf(NaN, -inf)", [] { return tarvik_hypotf(NAN, -INFINITY); }, ERANGE, expect::plus_inf},
        {"nextafter(max, +inf)", [] { return tarvik_nextafter(dmax, inf); }, ERANGE, expect::plus_inf},
        {"nextafterf(-max, -inf)", [] { return tarvik_nextafterf(-fmax_, -INFINITY); }, ERANGE,
         expect::minus_inf},
        {"nextafterl(lmax, +inf)", [] { return tarvik_nextafterl(lmax, INFINITY); }, ERANGE,
         expect::plus_inf},
    });
}

// The result must be +0 even though the true value is negative in every row: Gamma is negative on
// (-201, -200), (-41, -40) and (-1801, -1800).
TEST(ErrorPolicy, UnderflowToZeroSetsErangeAndReturnsPlusZero) {
    check({
        {"tgamma(-200.5)", [] { return tarvik_tgamma(-200.5); }, ERANGE, expect::plus_zero},
        {"tgammaf(-40.5)", [] { return tarvik_tgammaf(-40.5f); }, ERANGE, expect::plus_zero},
        {"erfcf(11)", [] { return tarvik_erfcf(11.0f); }, ERANGE, expect::plus_zero},
        {"tgammal(-1800.5)", [] { return tarvik_tgammal(-1800.5L); }, ERANGE, expect::plus_zero},
    });
}

// Subnormal results are reported with ERANGE, yet the subnormal value itself is returned rather
// than flushed to zero.
TEST(ErrorPolicy, SubnormalResultsSetErangeAndAreReturned) {
    check({
        {"erfc(27)", [] { return tarvik_erfc(27.0); }, ERANGE, expect::subnormal_double},
        {"erfcl(106.6)", [] { return tarvik_erfcl(106.6L); }, ERANGE, expect::subnormal_long_double},
        {"erfcf(9.5)", [] { return tarvik_erfcf(9.5f); }, ERANGE, expect::subnormal_float},
        {"log1pl(1e-4940)", [] { return tarvik_log1pl(1e-4940L); }, ERANGE, expect::subnormal_long_double},
        {"erfl(1e-4940)", [] { return tarvik_erfl(1e-4940L); }, ERANGE, expect::subnormal_long_double},
        {"tgammal(-1754.52)", [] { return tarvik_tgammal(-1754.52L); }, ERANGE,
         expect::subnormal_long_double},
        {"expm1(1e-310)", [] { return tarvik_expm1(1e-310); }, ERANGE, expect::subnormal_double},
        {"asinhf(1e-40)", [] { return tarvik_asinhf(1e-40f); }, ERANGE, expect::subnormal_float},
        {"tgamma(-170.6)", [] { return tarvik_tgamma(-170.6); }, ERANGE, expect::subnormal_double},
    });
}

// An infinite or NaN argument, or a rounded value outside the result type, gives ERANGE and a
// limit of the result type. +inf maps to the maximum; NaN and -inf map to the lowest. For example,
// llround(2^63) exceeds LLONG_MAX, which is 2^63-1, so it returns LLONG_MAX.
TEST(ErrorPolicy, RoundingErrorsGiveTheLimitsOfTheResultType) {
    constexpr long lmax_i = std::numeric_limits<long>::max();
    constexpr long lmin_i = std::numeric_limits<long>::min();
    constexpr long long llmax_i = std::numeric_limits<long long>::max();
    constexpr long long llmin_i = std::numeric_limits<long long>::min();
    check({
        {"round(+inf)", [] { return tarvik_round(inf); }, ERANGE, expect::exact, dmax},
        {"round(NaN)", [] { return tarvik_round(quiet_nan); }, ERANGE, expect::exact, -dmax},
        {"trunc(-inf)", [] { return tarvik_trunc(-inf); }, ERANGE, expect::exact, -dmax},
        {"truncf(+inf)", [] { return tarvik_truncf(INFINITY); }, ERANGE, expect::exact, fmax_},
        {"roundf(NaN)", [] { return tarvik_roundf(NAN); }, ERANGE, expect::exact, -fmax_},
        {"truncl(NaN)", [] { return tarvik_truncl(NAN); }, ERANGE, expect::exact, -lmax},
        {"roundl(+inf)", [] { return tarvik_roundl(INFINITY); }, ERANGE, expect::exact, lmax},
        {"lround(NaN)", [] { return (long double)tarvik_lround(quiet_nan); }, ERANGE, expect::exact,
         (long double)lmin_i},
        {"lroundf(+inf)", [] { return (long double)tarvik_lroundf(INFINITY); }, ERANGE, expect::exact,
         (long double)lmax_i},
        {"llround(2^63)", [] { return (long double)tarvik_llround(0x1p63); }, ERANGE, expect::exact,
         (long double)llmax_i},
        {"llroundl(-2^63 - 1)", [] { return (long double)tarvik_llroundl(-0x1p63L - 1.0L); }, ERANGE,
         expect::exact, (long double)llmin_i},
        {"llroundf(-inf)", [] { return (long double)tarvik_llroundf(-INFINITY); }, ERANGE, expect::exact,
         (long double)llmin_i},
    });
}

// Each function family reports a NaN argument its own way. The erf functions set ERANGE, while
// expm1, log1p, tgamma, lgamma and hypot return NaN with errno untouched. fmin and fmax return the
// other argument.
TEST(ErrorPolicy, NanArgumentsFollowEachFunctionsRule) {
    check({
        {"erf(NaN)", [] { return tarvik_erf(quiet_nan); }, ERANGE, expect::quiet_nan},
        {"erfcf(NaN)", [] { return tarvik_erfcf(NAN); }, ERANGE, expect::quiet_nan},
        {"erfl(NaN)", [] { return tarvik_erfl(NAN); }, ERANGE, expect::quiet_nan},
        {"expm1(NaN)", [] { return tarvik_expm1(quiet_nan); }, untouched, expect::quiet_nan},
        {"log1p(NaN)", [] { return tarvik_log1p(quiet_nan); }, untouched, expect::quiet_nan},
        {"log1pl(NaN)", [] { return tarvik_log1pl(NAN); }, untouched, expect::quiet_nan},
        {"tgamma(NaN)", [] { return tarvik_tgamma(quiet_nan); }, untouched, expect::quiet_nan},
        {"lgammaf(NaN)", [] { return tarvik_lgammaf(NAN); }, untouched, expect::quiet_nan},
        {"hypot(NaN, 1)", [] { return tarvik_hypot(quiet_nan, 1.0); }, untouched, expect::quiet_nan},
        {"fmax(NaN, 2)", [] { return tarvik_fmax(quiet_nan, 2.0); }, untouched, expect::exact, 2.0},
        {"fminf(1, NaN)", [] { return tarvik_fminf(1.0f, NAN); }, untouched, expect::exact, 1.0},
        {"fmaxl(NaN, -3)", [] { return tarvik_fmaxl(NAN, -3.0L); }, untouched, expect::exact, -3.0},
    });
}

// Results that are normal, exactly representable, zero or infinite must all leave the EINTR marker
// in place.
TEST(ErrorPolicy, SuccessfulCallsLeaveErrnoAsItWas) {
    check({
        {"acosh(2)", [] { return tarvik_acosh(2.0); }, untouched, expect::normal},
        {"erf(0.3)", [] { return tarvik_erf(0.3); }, untouched, expect::normal},
        // Below and above the double range, normal long double results.
        {"erfcl(27)", [] { return tarvik_erfcl(27.0L); }, untouched, expect::normal},
        {"expm1l(709.5)", [] { return tarvik_expm1l(709.5L); }, untouched, expect::normal},
        {"tgammal(-200.5)", [] { return tarvik_tgammal(-200.5L); }, untouched, expect::normal},
        {"hypotl(1.5e308, 1.5e308)", [] { return tarvik_hypotl(1.5e308L, 1.5e308L); }, untouched,
         expect::normal},
        {"erfc(30)", [] { return tarvik_erfc(30.0); }, untouched, expect::plus_zero},
        {"erfc(-27.5)", [] { return tarvik_erfc(-27.5); }, untouched, expect::exact, 2.0},
        {"erfc(27.5)", [] { return tarvik_erfc(27.5); }, untouched, expect::plus_zero},
        {"expm1(-800)", [] { return tarvik_expm1(-800.0); }, untouched, expect::exact, -1.0},
        // e^x is subnormal here; the result rounds to -1 and nothing is reported.
        {"expm1l(-11355.9)", [] { return tarvik_expm1l(-11355.9L); }, untouched, expect::exact, -1.0},
        {"tgammal(5)", [] { return tarvik_tgammal(5.0L); }, untouched, expect::exact, 24.0},
        {"lgammaf(3)", [] { return tarvik_lgammaf(3.0f); }, untouched, expect::exact,
         static_cast<float>(std::log(2.0))},
        {"nextafter(min subnormal, 1)",
         [] { return tarvik_nextafter(std::numeric_limits<double>::denorm_min(), 1.0); }, untouched,
         expect::exact, 2 * std::numeric_limits<double>::denorm_min()},
        {"nextafter(+inf, 0)", [] { return tarvik_nextafter(inf, 0.0); }, untouched, expect::exact, dmax},
        {"hypot(1.5e308, 1.5e308)", [] { return tarvik_hypot(1.5e308, 1.5e308); }, untouched,
         expect::plus_inf},
        {"round(2.5)", [] { return tarvik_round(2.5); }, untouched, expect::exact, 3.0},
        {"lroundl(-7.5)", [] { return (long double)tarvik_lroundl(-7.5L); }, untouched, expect::exact, -8.0},
        {"cbrtf(27)", [] { return tarvik_cbrtf(27.0f); }, untouched, expect::exact, 3.0},
    });
}

}  // namespace

namespace {

// Reports land in the calling thread's errno only: threads that fail and
// threads that succeed run side by side without seeing each other's errors.
TEST(ErrorPolicy, ReportsStayInTheCallingThread) {
    // Two failing and two succeeding threads run 2000 rounds each. wrong is the only shared state
    // and is atomic. Each thread's errno is its own, so a report from one thread must never show
    // up in another.
    constexpr int rounds = 2000;
    std::atomic<int> wrong{0};
    auto failing = [&] {
        for (int i = 0; i < rounds; ++i) {
            errno = 0;
            // i % 50 gives the arguments -0.0, -1 … -49. Each is a pole of tgamma, so every call
            // must set EDOM and return NaN.
            const double r = tarvik_tgamma(-static_cast<double>(i % 50));
            if (errno != EDOM || !std::isnan(r)) ++wrong;
        }
    };
    auto succeeding = [&] {
        for (int i = 0; i < rounds; ++i) {
            errno = 0;
            // The arguments run from 0.25 to 6.25, where erf is positive and normal, so errno must
            // stay 0. If it became EDOM, that would mean a failing thread's report had leaked into
            // this one.
            const float r = tarvik_erff(0.25f + static_cast<float>(i % 7));
            // The !(r > 0) form also counts a NaN result as wrong.
            if (errno != 0 || !(r > 0)) ++wrong;
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back(failing);
        threads.emplace_back(succeeding);
    }
    // All threads are joined before wrong is read, so every increment is counted.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
