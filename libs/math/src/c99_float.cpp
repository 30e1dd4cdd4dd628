// libtarvik_math_c99f: the twenty functions for float. The special functions
// widen to double, run the double algorithms and narrow through the float
// narrowing check; the exact functions work in float, and hypot in double
// with one rounding to float.
#include <cmath>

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

float tarvik_acoshf(float x) {
    return d::narrow_to_float(d::acosh_core<d::platform_log1p>(static_cast<double>(x)));
}
float tarvik_asinhf(float x) {
    return d::narrow_to_float(d::asinh_core<d::platform_log1p>(static_cast<double>(x)));
}
float tarvik_atanhf(float x) {
    return d::narrow_to_float(d::atanh_core<d::platform_log1p>(static_cast<double>(x)));
}
// The cube root of a float stays inside the float range: no check.
float tarvik_cbrtf(float x) { return static_cast<float>(d::cbrt_of(static_cast<double>(x))); }
float tarvik_copysignf(float x, float y) { return d::copy_sign(x, y); }
float tarvik_erff(float x) { return d::narrow_to_float(d::erf_core(static_cast<double>(x), false)); }
float tarvik_erfcf(float x) { return d::narrow_to_float(d::erf_core(static_cast<double>(x), true)); }
float tarvik_expm1f(float x) { return d::narrow_to_float(d::expm1_unchecked(static_cast<double>(x))); }
float tarvik_fmaxf(float x, float y) { return d::max_of(x, y); }
float tarvik_fminf(float x, float y) { return d::min_of(x, y); }
float tarvik_hypotf(float x, float y) { return d::hypot_of(x, y); }
float tarvik_lgammaf(float x) { return d::narrow_to_float(d::lgamma_core(static_cast<double>(x))); }
long long tarvik_llroundf(float x) { return d::round_to_integer<long long>(x); }
float tarvik_log1pf(float x) {
    float result;
    if (d::log1p_out_of_domain(x, result)) return result;
    return std::log1p(x);
}
long tarvik_lroundf(float x) { return d::round_to_integer<long>(x); }
float tarvik_nextafterf(float x, float y) { return d::next_toward(x, y); }
float tarvik_nexttowardf(float x, long double y) { return d::next_toward(x, y); }
float tarvik_roundf(float x) { return d::round_checked(x); }
float tarvik_tgammaf(float x) { return d::narrow_to_float(d::gamma_core(static_cast<double>(x))); }
float tarvik_truncf(float x) { return d::trunc_checked(x); }

}  // extern "C"

TARVIK_MATH_INSTANTIATE_CLASSIFICATION(float);
