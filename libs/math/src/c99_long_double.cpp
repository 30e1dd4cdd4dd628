// libtarvik_math_c99l: the twenty functions for long double.
//
// The exact functions (rounding, integer conversion, neighbours, sign copy,
// minimum, maximum, classification) work on the whole 80-bit value with the
// long double limits. The approximated functions compute in double, as the
// double library does, and pass the result check; their results have double
// precision and range. Unlike the double library, log1pl uses the library's
// own approximation.
#include <tarvik/math/c99.hpp>

#include "classification.hpp"
#include "elementary.hpp"
#include "error_functions.hpp"
#include "error_policy.hpp"
#include "gamma.hpp"
#include "inverse_hyperbolic.hpp"
#include "log1p_expm1.hpp"
#include "neighbours.hpp"
#include "rounding.hpp"

namespace d = tarvik::math::detail;

namespace {
// A double-precision special function with the result check, for a long
// double argument.
template <double (*F)(double)> long double in_double(long double x) {
  return d::check_result(F(static_cast<double>(x)));
}
double erf_only(double x) { return d::erf_core(x, false); }
double erfc_only(double x) { return d::erf_core(x, true); }
double lgamma_only(double x) { return d::lgamma_core(x); }
}  // namespace

extern "C" {

long double tarvik_acoshl(long double x) { return in_double<d::acosh_core<d::own_log1p>>(x); }
long double tarvik_asinhl(long double x) { return in_double<d::asinh_core<d::own_log1p>>(x); }
long double tarvik_atanhl(long double x) { return in_double<d::atanh_core<d::own_log1p>>(x); }
long double tarvik_cbrtl(long double x) { return d::cbrt_of(static_cast<double>(x)); }
long double tarvik_copysignl(long double x, long double y) { return d::copy_sign(x, y); }
long double tarvik_erfl(long double x) { return in_double<erf_only>(x); }
long double tarvik_erfcl(long double x) { return in_double<erfc_only>(x); }
long double tarvik_expm1l(long double x) { return in_double<d::expm1_unchecked>(x); }
long double tarvik_fmaxl(long double x, long double y) { return d::max_of(x, y); }
long double tarvik_fminl(long double x, long double y) { return d::min_of(x, y); }
long double tarvik_hypotl(long double x, long double y) {
  return d::hypot_of(static_cast<double>(x), static_cast<double>(y));
}
long double tarvik_lgammal(long double x) { return in_double<lgamma_only>(x); }
long long tarvik_llroundl(long double x) { return d::round_to_integer<long long>(x); }
long double tarvik_log1pl(long double x) { return in_double<d::log1p_approximation>(x); }
long tarvik_lroundl(long double x) { return d::round_to_integer<long>(x); }
long double tarvik_nextafterl(long double x, long double y) { return d::next_toward(x, y); }
long double tarvik_roundl(long double x) { return d::round_checked(x); }
long double tarvik_tgammal(long double x) { return in_double<d::gamma_core>(x); }
long double tarvik_truncl(long double x) { return d::trunc_checked(x); }

// nextafterl and nexttowardl take the same two long doubles: one entry point
// under both names (and the same attributes, which the compiler may have
// inferred for the target: it throws nothing).
long double tarvik_nexttowardl(long double x, long double y)
    __attribute__((alias("tarvik_nextafterl"), nothrow));

}  // extern "C"

TARVIK_MATH_INSTANTIATE_CLASSIFICATION(long double);
