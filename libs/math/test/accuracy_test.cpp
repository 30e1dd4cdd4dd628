// Accuracy bounds on a fixed subset of the accuracy tool's sample points
// (reference_points.inc: exact values from MPFR, as hi + lo; the long double
// points cover the whole 80-bit range). The bounds are the accuracy targets,
// or the measured maxima of the full sample with a little headroom where a
// target is not met, so that a change that loses accuracy fails here.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include <tarvik/math/c99.hpp>

namespace {

struct reference_point {
    const char* name;
    char width;  // 'd': double, 'l': long double, 'f': float functions
    long double x, y, hi, lo;
};

const reference_point points[] = {
#include "reference_points.inc"
};

// Largest error allowed, in ulps of the result width.
struct bound {
    const char* name;
    double as_double, as_long_double, as_float;
};
const bound bounds[] = {
    {"acosh", 2, 3, 1},  {"asinh", 2, 3, 1},   {"atanh", 2, 3, 1}, {"cbrt", 1, 2, 1},    {"erf", 2.2, 1, 1},
    {"erfc", 2.3, 3, 1}, {"expm1", 1.1, 2, 1}, {"log1p", 1, 2, 1}, {"tgamma", 6, 12, 1}, {"lgamma", 4, 8, 1},
    {"hypot", 1, 2, 2},  {"round", 0, 0, 0},   {"trunc", 0, 0, 0},
};

// The measured functions in the three widths; one-argument functions ignore y.
struct subject {
    const char* name;
    double (*d)(double, double);
    float (*f)(float, float);
    long double (*l)(long double, long double);
};

#define TARVIK_UNARY(n)                                                 \
  subject {                                                             \
#n, [](double x, double) { return tarvik_##n(x); },                   \
        [](float x, float) { return tarvik_##n##f(x); },                  \
        [](long double x, long double) { return tarvik_##n##l(x); } \
  }
const subject subjects[] = {
    TARVIK_UNARY(acosh),
    TARVIK_UNARY(asinh),
    TARVIK_UNARY(atanh),
    TARVIK_UNARY(cbrt),
    TARVIK_UNARY(erf),
    TARVIK_UNARY(erfc),
    TARVIK_UNARY(expm1),
    TARVIK_UNARY(log1p),
    TARVIK_UNARY(tgamma),
    TARVIK_UNARY(lgamma),
    TARVIK_UNARY(round),
    TARVIK_UNARY(trunc),
    {"hypot", tarvik_hypot, tarvik_hypotf, tarvik_hypotl},
};
#undef TARVIK_UNARY

long double call(const char* name, char width, long double x, long double y) {
    for (const subject& s : subjects) {
        if (std::strcmp(s.name, name) != 0) continue;
        if (width == 'f') return s.f(static_cast<float>(x), static_cast<float>(y));
        if (width == 'l') return s.l(x, y);
        return s.d(static_cast<double>(x), static_cast<double>(y));
    }
    ADD_FAILURE() << "no such function: " << name;
    return NAN;
}

// |got - (hi + lo)| in ulps of a format with `digits` significand bits.
double ulp_error(long double got, long double hi, long double lo, int digits) {
    if (!std::isfinite(got)) return INFINITY;
    const long double diff = (got - hi) - lo;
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
        const double limit = p.width == 'f' ? b->as_float : p.width == 'l' ? b->as_long_double : b->as_double;
        const int digits = p.width == 'f' ? 24 : p.width == 'l' ? 64 : 53;
        const double err = ulp_error(call(p.name, p.width, p.x, p.y), p.hi, p.lo, digits);
        EXPECT_LE(err, limit) << p.name << " width " << p.width << " at x = " << p.x << ", y = " << p.y;
        ++checked;
    }
    EXPECT_GT(checked, 4000);
}

}  // namespace
