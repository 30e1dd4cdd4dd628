// Accuracy bounds on a fixed subset of the accuracy tool's sample points
// (reference_points.inc: exact values from MPFR, as hi + lo). The bounds are
// the measured maxima of the full sample with a little headroom, so that a
// change that loses accuracy fails here.
#include <cmath>
#include <cstring>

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

// The measured functions in the three widths; one-argument functions ignore y.
struct subject {
  const char* name;
  double (*d)(double, double);
  float (*f)(float, float);
  long double (*l)(long double, long double);
};

#define TARVIK_UNARY(n)                                                   \
  subject {                                                               \
    #n, [](double x, double) { return tarvik_##n(x); },                   \
        [](float x, float) { return tarvik_##n##f(x); },                  \
        [](long double x, long double) { return tarvik_##n##l(x); }       \
  }
const subject subjects[] = {
    TARVIK_UNARY(acosh), TARVIK_UNARY(asinh),  TARVIK_UNARY(atanh),  TARVIK_UNARY(cbrt),
    TARVIK_UNARY(erf),   TARVIK_UNARY(erfc),   TARVIK_UNARY(expm1),  TARVIK_UNARY(log1p),
    TARVIK_UNARY(tgamma), TARVIK_UNARY(lgamma), TARVIK_UNARY(round), TARVIK_UNARY(trunc),
    {"hypot", tarvik_hypot, tarvik_hypotf, tarvik_hypotl},
};
#undef TARVIK_UNARY

// The long double result is measured at double precision, like the others.
long double call(const char* name, char width, double x, double y) {
  for (const subject& s : subjects) {
    if (std::strcmp(s.name, name) != 0) continue;
    if (width == 'f') return s.f(static_cast<float>(x), static_cast<float>(y));
    if (width == 'l') return static_cast<double>(s.l(x, y));
    return s.d(x, y);
  }
  ADD_FAILURE() << "no such function: " << name;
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
