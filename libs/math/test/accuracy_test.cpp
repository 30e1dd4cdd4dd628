// Accuracy bounds on a fixed subset of the accuracy tool's sample points
// (reference_points.inc: exact values from MPFR, as hi + lo). The bounds are
// the measured maxima of the full sample with a little headroom, so that a
// change that loses accuracy fails here.
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include <tarvik/math/c99.hpp>

namespace {

struct reference_point {
  const char* name;
  char width;  // 'd': double and long double functions; 'f': float functions
  double x, y, hi, lo;
};

const reference_point points[] = {
#include "reference_points.inc"
};

// Largest error allowed, in ulps of the result width (the long double forms
// compute in double and are measured in double ulps).
struct bound { const char* name; double as_double, as_long_double, as_float; };
const bound bounds[] = {
    {"acosh", 2.5, 2.5, 1},  {"asinh", 2.5, 2.5, 1}, {"atanh", 2.5, 2.5, 1},
    {"cbrt", 3.2, 3.2, 1},   {"erf", 2.2, 2.2, 1},   {"erfc", 3.3, 3.3, 1},
    {"expm1", 1.8, 1.8, 1},  {"log1p", 1, 2.6, 1},   {"tgamma", 12, 12, 1},
    {"lgamma", 11, 11, 1},   {"hypot", 1.8, 1.8, 2}, {"round", 0, 0, 0},
    {"trunc", 0, 0, 0},
};

long double call(const std::string& n, char width, double x, double y) {
  if (width == 'f') {
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    if (n == "acosh") return tarvik_acoshf(fx);
    if (n == "asinh") return tarvik_asinhf(fx);
    if (n == "atanh") return tarvik_atanhf(fx);
    if (n == "cbrt") return tarvik_cbrtf(fx);
    if (n == "erf") return tarvik_erff(fx);
    if (n == "erfc") return tarvik_erfcf(fx);
    if (n == "expm1") return tarvik_expm1f(fx);
    if (n == "log1p") return tarvik_log1pf(fx);
    if (n == "tgamma") return tarvik_tgammaf(fx);
    if (n == "lgamma") return tarvik_lgammaf(fx);
    if (n == "hypot") return tarvik_hypotf(fx, fy);
    if (n == "round") return tarvik_roundf(fx);
    if (n == "trunc") return tarvik_truncf(fx);
  } else if (width == 'l') {
    const long double lx = x, ly = y;
    double r = NAN;
    if (n == "acosh") r = static_cast<double>(tarvik_acoshl(lx));
    if (n == "asinh") r = static_cast<double>(tarvik_asinhl(lx));
    if (n == "atanh") r = static_cast<double>(tarvik_atanhl(lx));
    if (n == "cbrt") r = static_cast<double>(tarvik_cbrtl(lx));
    if (n == "erf") r = static_cast<double>(tarvik_erfl(lx));
    if (n == "erfc") r = static_cast<double>(tarvik_erfcl(lx));
    if (n == "expm1") r = static_cast<double>(tarvik_expm1l(lx));
    if (n == "log1p") r = static_cast<double>(tarvik_log1pl(lx));
    if (n == "tgamma") r = static_cast<double>(tarvik_tgammal(lx));
    if (n == "lgamma") r = static_cast<double>(tarvik_lgammal(lx));
    if (n == "hypot") r = static_cast<double>(tarvik_hypotl(lx, ly));
    if (n == "round") r = static_cast<double>(tarvik_roundl(lx));
    if (n == "trunc") r = static_cast<double>(tarvik_truncl(lx));
    return r;
  } else {
    if (n == "acosh") return tarvik_acosh(x);
    if (n == "asinh") return tarvik_asinh(x);
    if (n == "atanh") return tarvik_atanh(x);
    if (n == "cbrt") return tarvik_cbrt(x);
    if (n == "erf") return tarvik_erf(x);
    if (n == "erfc") return tarvik_erfc(x);
    if (n == "expm1") return tarvik_expm1(x);
    if (n == "log1p") return tarvik_log1p(x);
    if (n == "tgamma") return tarvik_tgamma(x);
    if (n == "lgamma") return tarvik_lgamma(x);
    if (n == "hypot") return tarvik_hypot(x, y);
    if (n == "round") return tarvik_round(x);
    if (n == "trunc") return tarvik_trunc(x);
  }
  ADD_FAILURE() << "no such function: " << n;
  return NAN;
}

// |got - (hi + lo)| in ulps of a format with `digits` significand bits.
double ulp_error(long double got, double hi, double lo, int digits) {
  if (!std::isfinite(got)) return INFINITY;
  const long double diff = (got - static_cast<long double>(hi)) - lo;
  return static_cast<double>(std::fabs(std::ldexp(diff, digits - 1 - std::ilogb(hi))));
}

TEST(Accuracy, FixedPointsStayWithinTheMeasuredBounds) {
  int checked = 0;
  for (const reference_point& p : points) {
    const bound* b = nullptr;
    for (const bound& candidate : bounds) {
      if (std::strcmp(candidate.name, p.name) == 0) b = &candidate;
    }
    ASSERT_NE(b, nullptr) << p.name;
    const char widths[2] = {p.width, p.width == 'd' ? 'l' : '\0'};
    for (char w : widths) {
      if (w == '\0') continue;
      const double limit = w == 'f' ? b->as_float : w == 'l' ? b->as_long_double : b->as_double;
      const double err = ulp_error(call(p.name, w, p.x, p.y), p.hi, p.lo, w == 'f' ? 24 : 53);
      EXPECT_LE(err, limit) << p.name << " width " << w << " at x = " << p.x << ", y = " << p.y;
      ++checked;
    }
  }
  EXPECT_GT(checked, 3000);
}

}  // namespace
