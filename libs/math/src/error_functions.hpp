// erf and erfc in double: one core that switches between approximating erf
// and approximating erfc, so that its result is never the difference of two
// nearly equal numbers.
#ifndef TARVIK_MATH_SRC_ERROR_FUNCTIONS_HPP
#define TARVIK_MATH_SRC_ERROR_FUNCTIONS_HPP

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "fitted_coefficients.hpp"
#include "float_bits.hpp"
#include "polynomial.hpp"

namespace tarvik::math::detail {

// Each interval approximates Y + P(t)/Q(t); Y holds the bulk in 24 bits.
inline constexpr double erf_tiny_factor = 1.125;                     // together:
inline constexpr double erf_tiny_correction = 0.0033791670955125737; // 2/sqrt(pi)
inline constexpr double erf_tiny_limit = 1e-10;
inline constexpr double erf_small_y = 1.044948577880859375;      // [1e-10, 0.5), t = z^2
inline constexpr double erfc_y_05_15 = 0.405935764312744140625;  // [0.5, 1.5), t = z - 0.5
inline constexpr double erfc_y_15_25 = 0.50672817230224609375;   // [1.5, 2.5), t = z - 1.5
inline constexpr double erfc_y_25_45 = 0.5405750274658203125;    // [2.5, 4.5), t = z - 3.5
inline constexpr double erfc_y_45_up = 0.5579090118408203125;    // [4.5, limit), t = 1/z
// Beyond these erf is 1 and erfc 0 in double. The erf limit is the single
// precision 5.8f (5.800000190734863): arguments between 5.8 and 5.8f still
// take the last interval.
inline constexpr double erf_upper_limit = static_cast<double>(5.8f);
inline constexpr double erfc_upper_limit = 28;

// e^(-z^2) / z for z >= 1.5, with the rounding error of z*z kept out of the
// exponent: z is split into a 26-bit head and an exact tail, and the amount
// by which z*z misses the true square goes into a second exponential.
inline double exp_minus_square_over(double z) noexcept {
  // The head keeps the leading 26 of z's 53 significant bits: clearing the
  // low 27 bits of the representation cuts a normal z exactly there.
  std::uint64_t bits;
  std::memcpy(&bits, &z, sizeof bits);
  bits &= ~((std::uint64_t{1} << 27) - 1);
  double hi;
  std::memcpy(&hi, &bits, sizeof hi);
  const double lo = z - hi;
  const double sq = z * z;
  const double err = ((hi * hi - sq) + 2 * hi * lo) + lo * lo;
  // From z ~ 27.3 e^(-z^2) underflows to zero inside exp, which would report
  // it through errno; the result check decides what the caller hears.
  const int saved = errno;
  const double product = std::exp(-err) * std::exp(-sq);
  errno = saved;
  return product / z;
}

inline double erf_core(double z, bool complement) noexcept {
  namespace f = fitted;
  if (is_nan_bits(z)) {
    errno = ERANGE;
    return z;
  }
  if (z < 0) {
    if (!complement) return -erf_core(-z, false);
    if (z < -0.5) return 2 - erf_core(-z, true);
    return 1 + erf_core(-z, false);
  }
  double r;
  if (z < 0.5) {  // r approximates erf(z)
    if (z < erf_tiny_limit) {
      r = z == 0 ? 0 : z * erf_tiny_factor + z * erf_tiny_correction;
    } else {
      r = z * offset_rational(erf_small_y, f::erf_0_05_p, f::erf_0_05_q, z * z);
    }
  } else if (z < (complement ? erfc_upper_limit : erf_upper_limit)) {
    complement = !complement;  // r approximates erfc(z)
    if (z < 1.5) {
      const double t = z - 0.5;
      r = offset_rational(erfc_y_05_15, f::erfc_05_15_p, f::erfc_05_15_q, t) * std::exp(-z * z) / z;
    } else {
      double corr;
      if (z < 2.5) {
        corr = offset_rational(erfc_y_15_25, f::erfc_15_25_p, f::erfc_15_25_q, z - 1.5);
      } else if (z < 4.5) {
        corr = offset_rational(erfc_y_25_45, f::erfc_25_45_p, f::erfc_25_45_q, z - 3.5);
      } else {
        corr = offset_rational(erfc_y_45_up, f::erfc_45_up_p, f::erfc_45_up_q, 1 / z);
      }
      r = exp_minus_square_over(z) * corr;
    }
  } else {
    r = 0;
    complement = !complement;
  }
  return complement ? 1 - r : r;
}

}  // namespace tarvik::math::detail

#endif
