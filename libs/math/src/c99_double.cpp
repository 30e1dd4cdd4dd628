// libtarvik_math_c99: the twenty functions for double. The special functions
// pass their result through the result check; log1p hands the work to the
// platform's log1p after its own domain and pole tests.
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

extern "C" {

// The inverse hyperbolic functions use own_log1p, where the float library passes platform_log1p to
// the same cores.
double tarvik_acosh(double x) { return d::check_result(d::acosh_core<d::own_log1p>(x)); }
double tarvik_asinh(double x) { return d::check_result(d::asinh_core<d::own_log1p>(x)); }
double tarvik_atanh(double x) { return d::check_result(d::atanh_core<d::own_log1p>(x)); }
// cbrt, copysign, fmax, fmin and hypot return the helper's value directly, without the result
// check.
double tarvik_cbrt(double x) { return d::cbrt_of(x); }
double tarvik_copysign(double x, double y) { return d::copy_sign(x, y); }
double tarvik_erf(double x) { return d::check_result(d::erf_core(x, false)); }
double tarvik_erfc(double x) { return d::check_result(d::erf_core(x, true)); }
double tarvik_expm1(double x) { return d::check_result(d::expm1_unchecked(x)); }
double tarvik_fmax(double x, double y) { return d::max_of(x, y); }
double tarvik_fmin(double x, double y) { return d::min_of(x, y); }
double tarvik_hypot(double x, double y) { return d::hypot_of(x, y); }
double tarvik_lgamma(double x) { return d::check_result(d::lgamma_core(x)); }
// The template argument fixes the integer type of the result, long long here and long for lround.
long long tarvik_llround(double x) { return d::round_to_integer<long long>(x); }
double tarvik_log1p(double x) { return d::platform_log1p::eval(x); }
long tarvik_lround(double x) { return d::round_to_integer<long>(x); }
double tarvik_nextafter(double x, double y) { return d::next_toward(x, y); }
// The direction stays long double, and the same next_toward name serves both this and nextafter.
double tarvik_nexttoward(double x, long double y) { return d::next_toward(x, y); }
double tarvik_round(double x) { return d::round_checked(x); }
double tarvik_tgamma(double x) { return d::check_result(d::gamma_core(x)); }
double tarvik_trunc(double x) { return d::trunc_checked(x); }

}  // extern "C"

// This emits the six classification templates for double, as the float and long double files do
// for their own types.
TARVIK_MATH_INSTANTIATE_CLASSIFICATION(double);
