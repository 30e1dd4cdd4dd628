// The special functions at the points where their algorithms switch forms,
// at exact values, and where the widths differ.
#include <cerrno>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <tarvik/math/c99.hpp>

#include "errno_probe.hpp"

namespace {

using namespace tarvik_math_test;


TEST(Log1p, PlatformAndOwnFormsDifferOnlyInTheirChecks) {
  // 1e-310 is a double subnormal. The long double form returns it exactly but reports ERANGE; the
  // double form's errno is not checked.
  const double tiny = 1e-310;
  auto own = probe([&] { return tarvik_log1pl(tiny); });
  EXPECT_EQ(own.value, static_cast<long double>(tiny));
  EXPECT_EQ(own.error, ERANGE);
  EXPECT_EQ(tarvik_log1p(tiny), tiny);
  for (double x : {-0.75, -0.3, 1e-9, 0.2, 0.5, 3.0, 1e300}) {
    SCOPED_TRACE(x);
    // EXPECT_DOUBLE_EQ allows 4 ulps for the long double form rounded to double. The double and
    // float forms must match std::log1p exactly.
    EXPECT_DOUBLE_EQ(static_cast<double>(tarvik_log1pl(x)), std::log1p(x));
    EXPECT_EQ(tarvik_log1p(x), std::log1p(x));
    EXPECT_EQ(tarvik_log1pf(static_cast<float>(x)), std::log1p(static_cast<float>(x)));
  }
}

TEST(Expm1, FormsAndThresholds) {
  // For x = 1e-20, the x^2/2 term is far below half an ulp of x, so the result is x itself.
  EXPECT_EQ(tarvik_expm1(1e-20), 1e-20);
  EXPECT_DOUBLE_EQ(tarvik_expm1(0.5), 0.6487212707001282);
  EXPECT_DOUBLE_EQ(tarvik_expm1(-0.3), -0.2591817793182821);
  EXPECT_DOUBLE_EQ(tarvik_expm1(2.0), 6.38905609893065);
  // e^-800 is below the smallest double subnormal, so the result is exactly -1, with no errno.
  auto low = probe([] { return tarvik_expm1(-800.0); });
  EXPECT_EQ(low.value, -1.0);
  EXPECT_EQ(low.error, untouched);
  auto high = probe([] { return tarvik_expm1(709.5); });
  EXPECT_EQ(high.value, inf);
  EXPECT_EQ(high.error, ERANGE);
  EXPECT_FLOAT_EQ(tarvik_expm1f(1e-3f), 1.0005001667e-3f);
}

TEST(InverseHyperbolic, EdgeValues) {
  EXPECT_TRUE(same_value(tarvik_acosh(1.0), 0.0));
  // For large x, acosh x = ln(2x) up to a term near 1/(4x^2), here about 2.5e-21, so ln(1e10) + ln
  // 2 is exact to double.
  EXPECT_EQ(tarvik_acosh(1e10), std::log(1e10) + 0.6931471805599453);
  // 1.25 + sqrt(1.25^2 - 1) = 2, so the result is ln 2.
  EXPECT_DOUBLE_EQ(tarvik_acosh(1.25), 0.6931471805599453);
  // Near 1, acosh(1 + d) is about sqrt(2d), here sqrt(2e-10), about 1.41421e-5.
  EXPECT_DOUBLE_EQ(tarvik_acosh(1 + 1e-10), 1.4142136208675862e-5);
  EXPECT_DOUBLE_EQ(tarvik_acosh(10.0), 2.993222846126381);
  EXPECT_TRUE(same_value(tarvik_asinh(-0.0), -0.0));
  EXPECT_EQ(tarvik_asinh(1e-10), 1e-10);
  EXPECT_EQ(tarvik_asinh(-1.0), -tarvik_asinh(1.0));
  EXPECT_DOUBLE_EQ(tarvik_asinh(0.25), 0.24746646154726346);
  EXPECT_DOUBLE_EQ(tarvik_asinh(1e-5), 9.999999999833334e-6);
  EXPECT_DOUBLE_EQ(tarvik_asinh(1e9), 21.416413017506358);
  // Just below 1 the result is large but finite, and no pole error may be reported.
  auto near_one = probe([] { return tarvik_atanh(0.9999999999999998); });
  EXPECT_NEAR(near_one.value, 18.36840028483855, 1e-12);
  EXPECT_EQ(near_one.error, untouched);
  EXPECT_DOUBLE_EQ(tarvik_atanh(0.25), 0.25541281188299536);
  EXPECT_DOUBLE_EQ(tarvik_atanh(-0.75), -0.9729550745276566);
  // The largest float below 1 must not be treated as the pole.
  auto f = probe([] { return tarvik_atanhf(std::nextafter(1.0f, 0.0f)); });
  EXPECT_TRUE(std::isfinite(f.value));
  EXPECT_EQ(f.error, untouched);
}

TEST(ErrorFunctions, SymmetryLimitsAndTheSinglePrecisionCutoff) {
  EXPECT_TRUE(same_value(tarvik_erf(0.0), 0.0));
  EXPECT_TRUE(same_value(tarvik_erf(-0.0), 0.0));
  EXPECT_EQ(tarvik_erfc(0.0), 1.0);
  // Near zero erf x = x * 2/sqrt(pi), and 1.1283791670955126 is 2/sqrt(pi).
  EXPECT_DOUBLE_EQ(tarvik_erf(1e-11), 1e-11 * 1.1283791670955126);
  EXPECT_EQ(tarvik_erf(5.8), 0.9999999999999998);
  // 5.800000190734863 is 5.8f widened to double. From there erf is expected to be exactly 1, while
  // erf(5.8) is still one spacing-below-1 step short.
  EXPECT_EQ(tarvik_erf(5.800000190734863), 1.0);
  EXPECT_EQ(tarvik_erf(6.0), 1.0);
  EXPECT_EQ(tarvik_erfc(-1.0), 2 - tarvik_erfc(1.0));
  EXPECT_EQ(tarvik_erfc(-0.25), 1 + tarvik_erf(0.25));
  EXPECT_EQ(tarvik_erf(-2.0), -tarvik_erf(2.0));
  struct { double x; int error; double want; } limits[] = {
      {inf, untouched, 1.0}, {-inf, untouched, -1.0}};
  for (auto c : limits) {
    auto r = probe([&] { return tarvik_erf(c.x); });
    EXPECT_EQ(r.value, c.want);
    EXPECT_EQ(r.error, c.error);
  }
  auto up = probe([] { return tarvik_erfc(inf); });
  EXPECT_EQ(up.value, 0.0);
  EXPECT_EQ(up.error, untouched);
  auto down = probe([] { return tarvik_erfc(-inf); });
  EXPECT_EQ(down.value, 2.0);
  EXPECT_EQ(down.error, untouched);
  // erfc(30) is far below the smallest subnormal. The test expects +0 with errno untouched.
  auto far = probe([] { return tarvik_erfc(30.0); });
  EXPECT_TRUE(same_value(far.value, 0.0));
  EXPECT_EQ(far.error, untouched);
}

TEST(Gamma, TableValuesAndTheOverflowCarefulBranch) {
  EXPECT_EQ(tarvik_tgamma(1.0), 1.0);
  EXPECT_EQ(tarvik_tgamma(5.0), 24.0);
  // tgamma(n) = (n-1)!, so tgamma(169) is 168!.
  EXPECT_EQ(tarvik_tgamma(169.0), 2.5260757449731984e302);  // nearest double to 168!
  // 170! is about 7.26e306, near DBL_MAX, yet both results must be finite without errno.
  for (double z : {170.0, 171.0}) {
    auto r = probe([&] { return tarvik_tgamma(z); });
    EXPECT_TRUE(std::isfinite(r.value));
    EXPECT_EQ(r.error, untouched);
  }
  EXPECT_NEAR(tarvik_tgamma(170.0) / 4.269068009004705e304, 1, 1e-14);
  EXPECT_NEAR(tarvik_tgamma(171.0) / 7.257415615307999e306, 1, 1e-14);
  EXPECT_DOUBLE_EQ(tarvik_tgamma(0.5), 1.7724538509055159);
  EXPECT_DOUBLE_EQ(tarvik_tgamma(-0.5), -3.5449077018110318);
  EXPECT_NEAR(tarvik_tgamma(-20.5) / -2.834656574391335e-19, 1, 1e-14);
  // For tiny z, Gamma(z) is about 1/z, so 1e-300 gives about 1e300.
  EXPECT_NEAR(tarvik_tgamma(1e-300) / 1e300, 1, 1e-15);
  EXPECT_NEAR(tarvik_tgammaf(4.5f), 11.631728f, 1e-5f);
  EXPECT_NEAR(static_cast<double>(tarvik_tgammal(4.5L)), 11.631728396567448, 1e-14);
}

TEST(Gamma, LogarithmExactZerosAndForms) {
  // Gamma(1) = Gamma(2) = 1, so these must be exact zeros.
  EXPECT_TRUE(same_value(tarvik_lgamma(1.0), 0.0));
  EXPECT_TRUE(same_value(tarvik_lgamma(2.0), 0.0));
  // Gamma(3) = 2, giving ln 2.
  EXPECT_EQ(tarvik_lgamma(3.0), std::log(2.0));
  EXPECT_DOUBLE_EQ(tarvik_lgamma(-0.5), 1.2655121234846454);
  // For tiny z, Gamma(z) is about 1/z, so lgamma(z) = -log z.
  EXPECT_EQ(tarvik_lgamma(1e-320), -std::log(1e-320));
  EXPECT_EQ(tarvik_lgamma(50.0), std::log(tarvik_tgamma(50.0)));
  EXPECT_DOUBLE_EQ(tarvik_lgamma(1.25), -0.09827183642181316);
  EXPECT_DOUBLE_EQ(tarvik_lgamma(1.75), -0.08440112102048555);
  EXPECT_DOUBLE_EQ(tarvik_lgamma(2.5), 0.2846828704729192);
  EXPECT_DOUBLE_EQ(tarvik_lgamma(0.1), 2.252712651734206);
  EXPECT_DOUBLE_EQ(tarvik_lgamma(1000.0), 5905.220423209181);
  EXPECT_DOUBLE_EQ(tarvik_lgamma(1e20), 4.5051701859880914e21);
  EXPECT_DOUBLE_EQ(tarvik_lgamma(-1000.5), -5914.437701116853);
}

// On [1, 2] the rational term is p x P(t) / Q(t), with the product formed
// before the division; these points round differently in the other order.
TEST(Gamma, LogarithmNearOneAndTwoMultipliesBeforeDividing) {
  struct { double z, want; } cases[] = {
      {1.2868320625081688, -0.10584811866573932},   // [1, 1.5]
      {1.5415017925933512, -0.11847249061836403},   // (1.5, 2)
      {1.9254210274771983, -0.02970865955874306},   // (1.5, 2)
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.z);
    // The double form and the long double form rounded to double must both hit the same double
    // exactly.
    EXPECT_EQ(tarvik_lgamma(c.z), c.want);
    EXPECT_EQ(static_cast<double>(tarvik_lgammal(c.z)), c.want);
  }
}

}  // namespace
