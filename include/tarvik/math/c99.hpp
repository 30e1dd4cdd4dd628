// tarvik/math/c99.hpp
//
// The C99 special and rounding functions in three widths, with C linkage, and
// bit-pattern classification templates. Three shared libraries, one per
// width, implement them:
//
//   tarvik::math_c99f  (libtarvik_math_c99f)  tarvik_<name>f   float
//   tarvik::math_c99   (libtarvik_math_c99)   tarvik_<name>    double
//   tarvik::math_c99l  (libtarvik_math_c99l)  tarvik_<name>l   long double
//
// Link the library of every width you call. Each library also exports the
// classification templates of namespace tarvik::math::tr1 for its own width
// only: `tr1::isnan(1.0)` needs tarvik::math_c99, `tr1::isnan(1.0f)` needs
// tarvik::math_c99f.
//
// Error reporting (all functions): the C way. A function that meets an error
// sets `errno` and returns a defined value; nothing is thrown or printed, and
// the floating-point status flags are neither read nor restored.
//
//   error kind                                   errno   value returned
//   domain (argument outside the domain)         EDOM    quiet NaN
//   pole (tgamma, lgamma at 0 or a negative int) EDOM    quiet NaN
//   overflow                                     ERANGE  +-infinity
//   underflow of a result to zero                ERANGE  +0
//   subnormal result                             ERANGE  the subnormal
//   rounding (round/trunc of inf or NaN,         ERANGE  +-largest finite value;
//     lround/llround out of range)                       integer max/min
//
// A rounding error takes the positive limit only when the argument is greater
// than zero; a NaN argument gets the negative one. `errno` is never cleared: a call that reports nothing
// leaves it as it was. The special functions of the double and long double
// libraries report a result that is infinite or subnormal in their own type
// with ERANGE (returning it unchanged); those of the float library compute in double and report with
// ERANGE when narrowing to float overflows, underflows to zero (+0 is
// returned) or gives a float subnormal.
//
// Precision. The float special functions widen to double, compute and round
// once. The long double library computes its exact functions (round, trunc,
// lround, llround, copysign, fmin, fmax, nextafter, nexttoward and the
// classification templates) on the full 80-bit value with the type's own
// limits; its approximated functions (erf, erfc, tgamma, lgamma, log1p, expm1,
// acosh, asinh, atanh, cbrt, hypot) run the double algorithms in the 80-bit
// format, with coefficients fitted for its 64-bit significand, over the whole
// long double range (docs/math-accuracy.md lists the measured errors: at most
// 2 ulp for erf, expm1, log1p, cbrt and hypot, 3 for erfc, acosh, asinh and
// atanh, 8 for lgamma and 12 for tgamma).
//
// Thread safety: every function is reentrant and may run in any number of
// threads at once; `errno` is the calling thread's. No function allocates,
// locks or throws. The neighbour functions read the calling thread's
// flush-to-zero and denormals-are-zero bits (SSE control register): with
// either set, the step from zero is the smallest normal value.
#ifndef TARVIK_MATH_C99_HPP
#define TARVIK_MATH_C99_HPP

#include <cmath>  // the FP_* values that fpclassify returns

#include <tarvik/math/config.hpp>

extern "C" {

// Inverse hyperbolic functions. acosh: EDOM for x < 1 or NaN. asinh: EDOM for
// NaN. atanh: EDOM for |x| > 1 or NaN, ERANGE and +-infinity within one
// double epsilon of +-1. acosh(+inf) and asinh(+-inf) return the infinity
// with ERANGE.
TARVIK_MATH_DECL double tarvik_acosh(double x);
TARVIK_MATH_DECL float tarvik_acoshf(float x);
TARVIK_MATH_DECL long double tarvik_acoshl(long double x);
TARVIK_MATH_DECL double tarvik_asinh(double x);
TARVIK_MATH_DECL float tarvik_asinhf(float x);
TARVIK_MATH_DECL long double tarvik_asinhl(long double x);
TARVIK_MATH_DECL double tarvik_atanh(double x);
TARVIK_MATH_DECL float tarvik_atanhf(float x);
TARVIK_MATH_DECL long double tarvik_atanhl(long double x);

// Cube root, correctly signed; cbrt(+-0) and cbrt(+-inf) return x. EDOM for
// NaN.
TARVIK_MATH_DECL double tarvik_cbrt(double x);
TARVIK_MATH_DECL float tarvik_cbrtf(float x);
TARVIK_MATH_DECL long double tarvik_cbrtl(long double x);

// x with the sign bit of y (bit operation: NaNs, zeros and infinities too).
// Never reports an error.
TARVIK_MATH_DECL double tarvik_copysign(double x, double y);
TARVIK_MATH_DECL float tarvik_copysignf(float x, float y);
TARVIK_MATH_DECL long double tarvik_copysignl(long double x, long double y);

// Error function and its complement. A NaN argument is returned with ERANGE.
// erfc reports a subnormal result (large x) with ERANGE; an exact 0 (x >= 28)
// is returned without error.
TARVIK_MATH_DECL double tarvik_erf(double x);
TARVIK_MATH_DECL float tarvik_erff(float x);
TARVIK_MATH_DECL long double tarvik_erfl(long double x);
TARVIK_MATH_DECL double tarvik_erfc(double x);
TARVIK_MATH_DECL float tarvik_erfcf(float x);
TARVIK_MATH_DECL long double tarvik_erfcl(long double x);

// e^x - 1, accurate near zero. ERANGE and +infinity for x >= 709; -1 for
// x <= -709. A NaN is returned without error.
TARVIK_MATH_DECL double tarvik_expm1(double x);
TARVIK_MATH_DECL float tarvik_expm1f(float x);
TARVIK_MATH_DECL long double tarvik_expm1l(long double x);

// Larger / smaller of x and y; a NaN argument yields the other argument, and
// equal arguments (+0 and -0 included) yield x. Never reports an error.
TARVIK_MATH_DECL double tarvik_fmax(double x, double y);
TARVIK_MATH_DECL float tarvik_fmaxf(float x, float y);
TARVIK_MATH_DECL long double tarvik_fmaxl(long double x, long double y);
TARVIK_MATH_DECL double tarvik_fmin(double x, double y);
TARVIK_MATH_DECL float tarvik_fminf(float x, float y);
TARVIK_MATH_DECL long double tarvik_fminl(long double x, long double y);

// sqrt(x^2 + y^2) without intermediate overflow. An infinite argument gives
// +infinity with ERANGE (even beside a NaN); a finite hypotenuse beyond the
// largest value gives +infinity without errno.
TARVIK_MATH_DECL double tarvik_hypot(double x, double y);
TARVIK_MATH_DECL float tarvik_hypotf(float x, float y);
TARVIK_MATH_DECL long double tarvik_hypotl(long double x, long double y);

// ln |Gamma(x)| (no sign is returned or stored) and Gamma(x). Pole error
// (EDOM, NaN) at zero, the negative integers and -infinity. tgamma reports
// overflow (ERANGE, +-infinity) and underflow (ERANGE, +0 or the subnormal).
// A NaN is returned without error.
TARVIK_MATH_DECL double tarvik_lgamma(double x);
TARVIK_MATH_DECL float tarvik_lgammaf(float x);
TARVIK_MATH_DECL long double tarvik_lgammal(long double x);
TARVIK_MATH_DECL double tarvik_tgamma(double x);
TARVIK_MATH_DECL float tarvik_tgammaf(float x);
TARVIK_MATH_DECL long double tarvik_tgammal(long double x);

// Round half away from zero, to a `long` / a `long long`. Out of range (NaN
// and infinities included): ERANGE, the type's maximum when x > 0, else its
// minimum.
TARVIK_MATH_DECL long tarvik_lround(double x);
TARVIK_MATH_DECL long tarvik_lroundf(float x);
TARVIK_MATH_DECL long tarvik_lroundl(long double x);
TARVIK_MATH_DECL long long tarvik_llround(double x);
TARVIK_MATH_DECL long long tarvik_llroundf(float x);
TARVIK_MATH_DECL long long tarvik_llroundl(long double x);

// ln(1 + x), accurate near zero. EDOM and NaN for x < -1; ERANGE and
// -infinity at x == -1. log1pl also reports an infinite or subnormal result.
TARVIK_MATH_DECL double tarvik_log1p(double x);
TARVIK_MATH_DECL float tarvik_log1pf(float x);
TARVIK_MATH_DECL long double tarvik_log1pl(long double x);

// The representable neighbour of x in the direction of y; x itself when
// x == y. A NaN y steps down. EDOM and NaN for a NaN x; ERANGE and
// +-infinity when stepping beyond the largest finite value. The direction of
// nexttoward is a long double in every width; in the long double library
// tarvik_nextafterl and tarvik_nexttowardl are one entry point.
TARVIK_MATH_DECL double tarvik_nextafter(double x, double y);
TARVIK_MATH_DECL float tarvik_nextafterf(float x, float y);
TARVIK_MATH_DECL long double tarvik_nextafterl(long double x, long double y);
TARVIK_MATH_DECL double tarvik_nexttoward(double x, long double y);
TARVIK_MATH_DECL float tarvik_nexttowardf(float x, long double y);
TARVIK_MATH_DECL long double tarvik_nexttowardl(long double x, long double y);

// Round half away from zero / toward zero. Results in (-0.5, 0.5) of round
// are +0; trunc keeps the sign of zero. Infinity or NaN: ERANGE, the largest
// finite value when x > 0, else its negative.
TARVIK_MATH_DECL double tarvik_round(double x);
TARVIK_MATH_DECL float tarvik_roundf(float x);
TARVIK_MATH_DECL long double tarvik_roundl(long double x);
TARVIK_MATH_DECL double tarvik_trunc(double x);
TARVIK_MATH_DECL float tarvik_truncf(float x);
TARVIK_MATH_DECL long double tarvik_truncl(long double x);

}  // extern "C"

namespace tarvik {
namespace math {
namespace tr1 {

// Classification by bit pattern: never raises a floating-point exception and
// never touches errno. Instantiated for float, double and long double, each
// by the library of that width.

// fpclassify: FP_ZERO, FP_SUBNORMAL, FP_NORMAL, FP_INFINITE or FP_NAN.
template <class T>
TARVIK_MATH_DECL int fpclassify(T x);
// isfinite: zero, subnormal or normal.
template <class T>
TARVIK_MATH_DECL bool isfinite(T x);
// isinf: an infinity of either sign.
template <class T>
TARVIK_MATH_DECL bool isinf(T x);
// isnan: any NaN.
template <class T>
TARVIK_MATH_DECL bool isnan(T x);
// isnormal: neither zero, subnormal, infinite nor NaN.
template <class T>
TARVIK_MATH_DECL bool isnormal(T x);
// signbit: the sign bit is set (also for -0 and for negative NaNs).
template <class T>
TARVIK_MATH_DECL bool signbit(T x);

}  // namespace tr1
}  // namespace math
}  // namespace tarvik

#endif  // TARVIK_MATH_C99_HPP
