// acosh, asinh and atanh in double, before the exported result check. Each
// takes the log1p flavour of its library (own approximation with the result
// check, or domain tests plus the platform's log1p).
#ifndef TARVIK_MATH_SRC_INVERSE_HYPERBOLIC_HPP
#define TARVIK_MATH_SRC_INVERSE_HYPERBOLIC_HPP

#include <cmath>

#include "constants.hpp"
#include "error_policy.hpp"
#include "float_bits.hpp"
#include "log1p_expm1.hpp"

namespace tarvik::math::detail {

template <class Log1p> double acosh_core(double x) noexcept {
  if (x < 1 || is_nan_bits(x)) return domain_error<double>();
  const double y = x - 1;
  if (y < root_epsilon) {
    // Series of acosh(1 + y) / sqrt(2y): the next term is below rounding.
    return std::sqrt(2 * y) * (1 - y / 12 + 3 * y * y / 160);
  }
  if (x > one_over_root_epsilon) return std::log(x) + ln_two;  // x^2 - 1 == x^2
  if (x < 1.5) return Log1p::eval(y + std::sqrt(y * y + 2 * y));
  return std::log(x + std::sqrt(x * x - 1));
}

template <class Log1p> double asinh_core(double x) noexcept {
  if (is_nan_bits(x)) return domain_error<double>();
  if (x >= forth_root_epsilon) {
    if (x > one_over_root_epsilon) return std::log(x) + ln_two + 1 / (4 * x * x);
    if (x < 0.5) return Log1p::eval(x + sqrt1pm1<Log1p>(x * x));
    return std::log(x + std::sqrt(x * x + 1));
  }
  if (x <= -forth_root_epsilon) return -check_result(asinh_core<Log1p>(-x));
  if (std::fabs(x) >= root_epsilon) return x - x * x * x / 6;  // two series terms
  return x;
}

template <class Log1p> double atanh_core(double x) noexcept {
  if (x < -1 || x > 1 || is_nan_bits(x)) return domain_error<double>();
  // Within a double epsilon of +-1 the result is treated as the pole itself,
  // also in the float library.
  if (x < -1 + epsilon) return overflow_error<double>(true);
  if (x > 1 - epsilon) return overflow_error<double>(false);
  if (std::fabs(x) < forth_root_epsilon) {
    if (std::fabs(x) >= root_epsilon) return x + x * x * x / 3;
    return x;
  }
  if (std::fabs(x) < 0.5) return (Log1p::eval(x) - Log1p::eval(-x)) / 2;
  return std::log((1 + x) / (1 - x)) / 2;
}

}  // namespace tarvik::math::detail

#endif
