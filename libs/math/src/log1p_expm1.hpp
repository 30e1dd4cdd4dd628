// log1p and expm1 in double, accurate near zero where log(1 + x) and
// exp(x) - 1 cancel, and the sqrt(1 + t) - 1 routine built on both.
#ifndef TARVIK_MATH_SRC_LOG1P_EXPM1_HPP
#define TARVIK_MATH_SRC_LOG1P_EXPM1_HPP

#include <cmath>
#include <limits>

#include "constants.hpp"
#include "error_policy.hpp"
#include "polynomial.hpp"

namespace tarvik::math::detail {

// The domain and pole tests every log1p starts with. Returns true and sets
// `result` when x is outside the domain (x < -1) or at the pole (x == -1).
template <class T> bool log1p_out_of_domain(T x, T& result) noexcept {
  if (x < -1) { result = domain_error<T>(); return true; }
  if (x == -1) { result = overflow_error<T>(true); return true; }
  return false;
}

// log1p by the library's own approximation, before any result check:
// x (1 - x/2 + P(x)/Q(x)) on |x| <= 0.5, log(1 + x) beyond.
inline double log1p_approximation(double x) noexcept {
  double result;
  if (log1p_out_of_domain(x, result)) return result;
  const double a = std::fabs(x);
  if (a > 0.5) return std::log(1 + x);
  if (a < epsilon) return x;
  constexpr double p[] = {1.5141069795941984e-17, 3.5495104378055055e-16, 0.3333333333333284,
                          0.9924906354336586,     1.1143969784156509,     0.5805293794926966,
                          0.13703234928513214,    0.011294864812099712};
  constexpr double q[] = {1,                   3.72747190630115,    5.538794864972034,
                          4.159201143419005,   1.6423855110312755,  0.31706251443180916,
                          0.022665554431410242, -2.9252538135177775e-6};
  return x * (1 - x / 2 + evaluate_polynomial(p, x) / evaluate_polynomial(q, x));
}

// The two log1p flavours the inverse hyperbolics can be built on.
struct own_log1p {  // double and long double libraries
  static double eval(double x) noexcept { return check_result(log1p_approximation(x)); }
};
struct platform_log1p {  // float library, and the double library's export
  static double eval(double x) noexcept {
    double result;
    if (log1p_out_of_domain(x, result)) return result;
    return std::log1p(x);
  }
};

// e^x - 1: Y x + x N(x)/D(x) on |x| <= 0.5, with Y carrying the bulk of the
// value; exp(x) - 1 beyond. Every x from 709 up overflows.
inline double expm1_unchecked(double x) noexcept {
  const double a = std::fabs(x);
  if (a > 0.5) {
    if (a >= log_max_value) {
      if (x > 0) return overflow_error<double>(false);
      return -1;
    }
    return std::exp(x) - 1;
  }
  if (a < epsilon) return x;
  constexpr double y = 1.0281276702880859375;
  constexpr double n[] = {-0.028127670288085938, 0.5127818629906453,    -0.06310029069350198,
                          0.011638457975729296,  -0.00052143390687521, 2.1491399776965687e-5};
  constexpr double d[] = {1,                     -0.45442309511354756, 0.09085038957091171,
                          -0.010088963629815501, 0.0006300340747869227, -1.7976570003654403e-5};
  return x * y + x * evaluate_polynomial(n, x) / evaluate_polynomial(d, x);
}

// sqrt(1 + t) - 1 for t >= -1, without the cancellation near t = 0.
template <class Log1p> double sqrt1pm1(double t) noexcept {
  if (std::fabs(t) > 0.75) return std::sqrt(1 + t) - 1;
  return check_result(expm1_unchecked(Log1p::eval(t) / 2));
}

}  // namespace tarvik::math::detail

#endif
