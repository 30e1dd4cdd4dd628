// round, trunc, lround, llround and the truncation to int, for every width.
// Each works in its own type: the float forms in float (floor and ceil taken
// on the exactly widened value), the long double forms on the whole 80-bit
// value with the long double limits.
#ifndef TARVIK_MATH_SRC_ROUNDING_HPP
#define TARVIK_MATH_SRC_ROUNDING_HPP

#include <cmath>
#include <cstdint>
#include <limits>

#include "error_policy.hpp"
#include "float_bits.hpp"

namespace tarvik::math::detail {

inline float floor_of(float x) noexcept { return static_cast<float>(std::floor(static_cast<double>(x))); }
inline float ceil_of(float x) noexcept { return static_cast<float>(std::ceil(static_cast<double>(x))); }
inline double floor_of(double x) noexcept { return std::floor(x); }
inline double ceil_of(double x) noexcept { return std::ceil(x); }
inline long double floor_of(long double x) noexcept { return std::floor(x); }
inline long double ceil_of(long double x) noexcept { return std::ceil(x); }

// The type in which round compares its fraction with one half: the float
// steps form the difference in float and compare it in double.
template <class T> struct comparison { using type = T; };
template <> struct comparison<float> { using type = double; };

// Toward zero; -0 stays -0. Infinity or NaN is a rounding error.
template <class T> T trunc_checked(T x) noexcept {
  if (!is_finite_bits(x)) return rounding_error<T>(x);
  return x >= 0 ? floor_of(x) : ceil_of(x);
}

// Half away from zero; anything in (-0.5, 0.5) gives +0.
template <class T> T round_checked(T x) noexcept {
  using C = typename comparison<T>::type;
  if (!is_finite_bits(x)) return rounding_error<T>(x);
  if (-0.5 < x && x < 0.5) return T(0);
  if (x > 0) {
    const T c = ceil_of(x);
    const T diff = c - x;
    return static_cast<C>(diff) > C(0.5) ? c - 1 : c;
  }
  const T f = floor_of(x);
  const T diff = x - f;
  return static_cast<C>(diff) > C(0.5) ? f + 1 : f;
}

// round to an integer type I. Out of range (NaN and infinities included,
// after round's own report) is a rounding error with I's maximum or minimum.
template <class I, class T> I round_to_integer(T x) noexcept {
  const T r = round_checked(x);
  // 2^(N-1) for an N-bit signed I, exact in every floating type.
  const T limit = std::ldexp(T(1), std::numeric_limits<I>::digits);
  if (r >= limit || r < -limit) return integer_rounding_error<I>(x);
  return static_cast<I>(r);
}

// trunc to a 32-bit int, for the factorial lookup of the gamma function.
inline std::int32_t trunc_to_int(double x) noexcept {
  const double r = trunc_checked(x);
  if (r > 2147483647.0 || r < -2147483648.0) return integer_rounding_error<std::int32_t>(x);
  return static_cast<std::int32_t>(r);
}

}  // namespace tarvik::math::detail

#endif
