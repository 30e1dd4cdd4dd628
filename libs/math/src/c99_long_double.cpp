// libtarvik_math_c99l: the twenty functions for long double.
//
// Every function works in the 80-bit format over its whole range: the exact
// functions (rounding, integer conversion, neighbours, sign copy, minimum,
// maximum, classification) on the whole value, and the approximated ones by
// the algorithms of the double library run in long double, with
// coefficients fitted for 64-bit significands and the long double limits.
// The special functions pass the result check with the long double limits.
// Unlike the double library, log1pl uses the library's own approximation.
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

#include "long_double_runtime.hpp"  // the platform's, see CMakeLists.txt

namespace d = tarvik::math::detail;

namespace {
// Every function that does long double arithmetic runs at the x87 unit's
// 64-bit precision, whatever the calling thread has set (the platform layer
// switches and restores where needed). Sign copy, minimum and maximum only
// compare and negate, which no precision setting changes.
template <class F, class... A>
auto extended(F f, A... args) noexcept {
    return d::long_double_runtime::at_extended_precision(f, args...);
}
using ld = long double;
}  // namespace

extern "C" {

long double tarvik_acoshl(long double x) {
    return extended([](ld v) { return d::check_result(d::acosh_core<d::own_log1p>(v)); }, x);
}
long double tarvik_asinhl(long double x) {
    return extended([](ld v) { return d::check_result(d::asinh_core<d::own_log1p>(v)); }, x);
}
long double tarvik_atanhl(long double x) {
    return extended([](ld v) { return d::check_result(d::atanh_core<d::own_log1p>(v)); }, x);
}
long double tarvik_cbrtl(long double x) {
    return extended([](ld v) { return d::cbrt_of(v); }, x);
}
long double tarvik_copysignl(long double x, long double y) { return d::copy_sign(x, y); }
long double tarvik_erfl(long double x) {
    return extended([](ld v) { return d::check_result(d::erf_core(v, false)); }, x);
}
long double tarvik_erfcl(long double x) {
    return extended([](ld v) { return d::check_result(d::erf_core(v, true)); }, x);
}
long double tarvik_expm1l(long double x) {
    return extended([](ld v) { return d::check_result(d::expm1_unchecked(v)); }, x);
}
long double tarvik_fmaxl(long double x, long double y) { return d::max_of(x, y); }
long double tarvik_fminl(long double x, long double y) { return d::min_of(x, y); }
long double tarvik_hypotl(long double x, long double y) {
    return extended([](ld a, ld b) { return d::hypot_of(a, b); }, x, y);
}
long double tarvik_lgammal(long double x) {
    return extended([](ld v) { return d::check_result(d::lgamma_core(v)); }, x);
}
long long tarvik_llroundl(long double x) {
    return extended([](ld v) { return d::round_to_integer<long long>(v); }, x);
}
long double tarvik_log1pl(long double x) {
    return extended([](ld v) { return d::own_log1p::eval(v); }, x);
}
long tarvik_lroundl(long double x) {
    return extended([](ld v) { return d::round_to_integer<long>(v); }, x);
}
long double tarvik_nextafterl(long double x, long double y) {
    return extended([](ld a, ld b) { return d::next_toward(a, b); }, x, y);
}
long double tarvik_roundl(long double x) {
    return extended([](ld v) { return d::round_checked(v); }, x);
}
long double tarvik_tgammal(long double x) {
    return extended([](ld v) { return d::check_result(d::gamma_core(v)); }, x);
}
long double tarvik_truncl(long double x) {
    return extended([](ld v) { return d::trunc_checked(v); }, x);
}

// nextafterl and nexttowardl take the same two long doubles: one entry point
// under both names (and the same attributes, which the compiler may have
// inferred for the target: it throws nothing).
long double tarvik_nexttowardl(long double x, long double y)
    __attribute__((alias("tarvik_nextafterl"), nothrow));

}  // extern "C"

TARVIK_MATH_INSTANTIATE_CLASSIFICATION(long double);
