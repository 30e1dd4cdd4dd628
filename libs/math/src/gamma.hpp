// Gamma and ln |Gamma| in double, before the exported result check.
//
// Both rest on a 13-term Lanczos approximation, the factorial table for
// integers, the reflection formula below zero, and (ln Gamma on [sqrt(eps),
// 15)) three rational approximations around the zeros at 1 and 2.
#ifndef TARVIK_MATH_SRC_GAMMA_HPP
#define TARVIK_MATH_SRC_GAMMA_HPP

#include <cmath>
#include <limits>

#include "constants.hpp"
#include "error_policy.hpp"
#include "factorials.hpp"
#include "fitted_coefficients.hpp"
#include "float_bits.hpp"
#include "polynomial.hpp"
#include "rounding.hpp"

namespace tarvik::math::detail {

// Gamma(z) ~= L(z) (z + g - 0.5)^(z - 0.5) / e^(z + g - 0.5), L = N/D with D
// the rising product z(z+1)...(z+11). Lexp = L / e^g.
namespace lanczos {
inline constexpr double g = 6.024680040776729583740234375;
inline constexpr double num[13] = {
    23531376880.41076,  42919803642.6491,   35711959237.35567,  17921034426.03721,
    6039542586.352028,  1439720407.3117216, 248874557.86205417, 31426415.585400194,
    2876370.6289353725, 186056.26539522348, 8071.672002365816,  210.82427775157936,
    2.5066282746310002};
inline constexpr double num_exp_g[13] = {
    56906521.913471565, 103794043.11634454, 86363131.2881386,   43338889.32467614,
    14605578.087685067, 3481712.154980646,  601859.6171681099,  75999.29304014542,
    6955.999602515376,  449.9445569063168,  19.519927882476175, 0.5098416655656676,
    0.006061842346248907};
inline constexpr double den[13] = {0,      39916800, 120543840, 150917976, 105258076,
                                   45995730, 13339535, 2637558,  357423,    32670,
                                   1925,     66,       1};
// Above these the powers of z would overflow: evaluate in w = 1/z instead.
inline constexpr double direct_limit = 4.31965e25;
inline constexpr double direct_limit_exp_g = 4.76886e25;

// N(z)/D(z), or the same ratio as polynomials in 1/z for huge z.
inline double ratio(const double (&n)[13], double z, double limit) noexcept {
  if (z <= limit) return evaluate_polynomial(n, z) / evaluate_polynomial(den, z);
  const double w = 1 / z;
  // Horner in w from a_0 on gives sum a_k w^(12-k) = z^-12 * sum a_k z^k.
  double a = 0, b = 0;
  for (int k = 0; k <= 12; ++k) {
    a = a * w + n[k];
    b = b * w + den[k];
  }
  return a / b;
}

inline double sum(double z) noexcept { return ratio(num, z, direct_limit); }
inline double sum_exp_g_scaled(double z) noexcept { return ratio(num_exp_g, z, direct_limit_exp_g); }
}  // namespace lanczos

// z sin(pi z), without forming pi z for large z: the distance to the nearest
// integer carries the sine, the parity of floor|z| its sign.
inline double reflection_sine(double z) noexcept {
  const double a = std::fabs(z);
  const double f = floor_of(a);
  double d, s;
  if (floor_of(f / 2) * 2 != f) {  // parity of the whole value, not of a 32-bit cut
    d = f + 1 - a;
    s = -1;
  } else {
    d = a - f;
    s = 1;
  }
  if (d > 0.5) d = 1 - d;
  return s * a * std::sin(pi * d);
}

inline double sign_of(double v) noexcept {
  if (v == 0) return 0;
  return sign_bit(v) ? -1 : 1;
}

inline double gamma_core(double z) noexcept {
  // A NaN passes without a report; it must not reach the run-time's
  // logarithm, which reports a domain error for it on some platforms.
  if (z != z) return z;
  double result = 1;
  if (z <= 0) {
    if (floor_of(z) == z) return pole_error<double>();
    if (z <= -20) {
      double r = gamma_core(-z) * reflection_sine(z);
      if (std::fabs(r) < 1 && max_value * std::fabs(r) < pi) {
        return overflow_error<double>(sign_of(r) > 0);  // -sign(r) * infinity
      }
      r = -pi / r;
      if (r == 0) return underflow_error<double>();
      if (classify_bits(r) == FP_SUBNORMAL) return subnormal_result(r);
      return r;
    }
    while (z < 0) {  // shift up into (0, 1): Gamma(z) = Gamma(z + 1) / z
      result /= z;
      z += 1;
    }
  }
  if (floor_of(z) == z && z < factorial_count - 1) {
    return result * factorials[trunc_to_int(z) - 1];
  }
  if (z < root_epsilon) {
    if (z < reciprocal_max_value) result = overflow_error<double>(false);
    return result * (1 / z - euler_gamma);
  }
  result *= lanczos::sum(z);
  const double h = z + lanczos::g - 0.5;
  const double lh = std::log(h);
  if (z * lh > log_max_value) {
    // h^(z - 0.5) alone would overflow: apply it in two halves.
    if (lh * z / 2 > log_max_value) return overflow_error<double>(sign_of(result) < 0);
    const double hp = std::pow(h, z / 2 - 0.25);
    result = (hp / std::exp(h)) * result;
    if (max_value / hp < result) return overflow_error<double>(sign_of(result) < 0);
    return result * hp;
  }
  return (std::pow(h, z - 0.5) / std::exp(h)) * result;
}

// ln |Gamma(z)| for sqrt(eps) <= z < 15, with zm1 = z - 1 and zm2 = z - 2
// formed once by the caller so that the zeros at 1 and 2 are exact.
inline double lgamma_small(double z, double zm1, double zm2) noexcept {
  namespace f = fitted;
  constexpr double y_1_15 = 0.52815341949462890625;   // [1, 1.5], t = z - 1
  constexpr double y_15_2 = 0.452017307281494140625;  // (1.5, 2), t = 2 - z
  constexpr double y_2_3 = 0.158963680267333984375;   // [2, 3), t = z - 2
  if (z < epsilon) return -std::log(z);
  if (zm1 == 0 || zm2 == 0) return 0;
  if (z > 2) {
    double r = 0;
    while (z >= 3) {  // ln Gamma(z) = ln(z - 1) + ln Gamma(z - 1)
      z -= 1;
      r += std::log(z);
    }
    zm2 = z - 2;
    const double p = zm2 * (z + 1);
    const double rat = evaluate_polynomial(f::lgamma_2_3_p, zm2) / evaluate_polynomial(f::lgamma_2_3_q, zm2);
    return r + (p * y_2_3 + p * rat);
  }
  double r = 0;
  if (z < 1) {  // ln Gamma(z) = ln Gamma(z + 1) - ln z
    r = -std::log(z);
    zm2 = zm1;
    zm1 = z;
    z = z + 1;
  }
  // On [1, 2] the prefix multiplies the numerator before the division by the
  // denominator, unlike [2, 3) above, where the quotient is formed first.
  if (z <= 1.5) {
    const double p = zm1 * zm2;
    return r + (p * y_1_15 + p * evaluate_polynomial(f::lgamma_1_15_p, zm1) /
                                 evaluate_polynomial(f::lgamma_1_15_q, zm1));
  }
  const double p = zm2 * zm1;
  return r + (p * y_15_2 + p * evaluate_polynomial(f::lgamma_15_2_p, -zm2) /
                               evaluate_polynomial(f::lgamma_15_2_q, -zm2));
}

// ln |Gamma(z)|; *sign receives the sign of Gamma(z) when asked for.
inline double lgamma_core(double z, int* sign = nullptr) noexcept {
  int s = 1;
  double result;
  if (z <= -root_epsilon) {
    if (floor_of(z) == z) return pole_error<double>();
    double t = reflection_sine(z);
    if (t < 0) {
      t = -t;
    } else {
      s = -1;
    }
    result = std::log(pi) - lgamma_core(-z) - std::log(t);
  } else if (z < root_epsilon) {
    if (z == 0) return pole_error<double>();
    if (std::fabs(z) < reciprocal_max_value) {
      result = -std::log(std::fabs(z));
    } else {
      result = std::log(std::fabs(1 / z - euler_gamma));
    }
    if (z < 0) s = -1;
  } else if (z < 15) {
    result = lgamma_small(z, z - 1, z - 2);
  } else if (z < 100) {
    result = std::log(gamma_core(z));
  } else {
    // Stirling-like form with the Lanczos sum as the correction. Once the
    // main term exceeds 20/eps (z around 2.6e15) the correction, at most a
    // few units, is below the result's last bit and is skipped.
    result = (std::log(z + lanczos::g - 0.5) - 1) * (z - 0.5);
    if (result * epsilon < 20) result += std::log(lanczos::sum_exp_g_scaled(z));
  }
  if (sign) *sign = s;
  return result;
}

}  // namespace tarvik::math::detail

#endif
