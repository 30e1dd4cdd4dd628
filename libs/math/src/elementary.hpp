// copysign, fmin, fmax, hypot and cbrt.
#ifndef TARVIK_MATH_SRC_ELEMENTARY_HPP
#define TARVIK_MATH_SRC_ELEMENTARY_HPP

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "constants.hpp"
#include "error_policy.hpp"
#include "float_bits.hpp"

namespace tarvik::math::detail {

// x with y's sign bit: x with its sign bit inverted when the two differ, a
// pure bit operation (NaNs, zeros and infinities included). For float and
// double it is done on the representation without a branch.
template <class T> T copy_sign(T x, T y) noexcept {
  if constexpr (std::is_same_v<T, long double>) {
    return sign_bit(x) != sign_bit(y) ? -x : x;  // x87 negation flips only the sign
  } else {
    using U = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;
    constexpr U sign = U{1} << (sizeof(T) * 8 - 1);
    U ux, uy;
    std::memcpy(&ux, &x, sizeof ux);
    std::memcpy(&uy, &y, sizeof uy);
    ux = (ux & ~sign) | (uy & sign);
    T r;
    std::memcpy(&r, &ux, sizeof r);
    return r;
  }
}

// A NaN yields the other argument; equal arguments yield x.
template <class T> T max_of(T x, T y) noexcept {
  if (is_nan_bits(x)) return y;
  if (is_nan_bits(y)) return x;
  return x < y ? y : x;
}

template <class T> T min_of(T x, T y) noexcept {
  if (is_nan_bits(x)) return y;
  if (is_nan_bits(y)) return x;
  return x > y ? y : x;
}

// sqrt(x^2 + y^2) as a * sqrt(1 + (b/a)^2) with a >= b, so that no square of
// an argument is ever formed. Only an infinite argument is an error; a
// finite hypotenuse beyond the range comes out as +infinity silently. The
// float form stays in float except for the square root, taken in double and
// rounded back before the last product.
template <class T> T hypot_of(T x, T y) noexcept {
  T a = std::fabs(x);
  T b = std::fabs(y);
  constexpr T inf = std::numeric_limits<T>::infinity();
  if (a == inf || b == inf) return overflow_error<T>(false);
  if (b > a) { const T t = a; a = b; b = t; }  // with a NaN no swap happens
  if (a * std::numeric_limits<T>::epsilon() >= b) return a;  // b below a's last bit
  const T rat = b / a;
  const T root = static_cast<T>(std::sqrt(static_cast<double>(1 + rat * rat)));
  return a * root;
}

// Cube root: a polynomial first guess on the mantissa, scaled by the exact
// cube root of the power of two, refined by Halley's iteration.
inline double cbrt_of(double x) noexcept {
  if (x == 0 || std::fabs(x) == std::numeric_limits<double>::infinity()) return x;
  if (is_nan_bits(x)) return domain_error<double>();
  double sign = 1;
  if (x < 0) { sign = -1; x = -x; }
  // A subnormal x would make the iteration's g^3 subnormal too, and its few
  // significant bits would end the iteration far from the root. Work on
  // x * 2^54 and divide the root by 2^18 (exact scalings).
  double unscale = 1;
  if (x < min_normal) {
    x *= 0x1p54;
    unscale = 0x1p-18;
  }

  int e = 0;
  const double m = std::frexp(x, &e);  // m in [0.5, 1)
  // Minimax guess for cbrt(m) on [0.5, 1), lowest order first.
  constexpr double c0 = 0.37568269008611815, c1 = 1.3304968705558025,
                   c2 = -1.4897101632445036, c3 = 1.2875573098219835,
                   c4 = -0.6398703759826468, c5 = 0.13584489959258636;
  const double m2 = m * m;
  double g = ((c2 + c4 * m2) * m2 + ((c5 * m2 + c3) * m2 + c1) * m) + c0;

  // cbrt(2^e) = 2^(e/3) * 2^((e mod 3)/3), both signed like e.
  constexpr double cbrt_two_powers[5] = {0.6299605249474366, 0.7937005259840998, 1.0,
                                         1.2599210498948732, 1.5874010519681996};
  g = std::scalbn(g, e / 3);  // exact scaling
  g *= cbrt_two_powers[e % 3 + 2];

  constexpr double tolerance = 0x1p-19;  // the step after this one is exact to rounding
  constexpr int top_exponent = std::numeric_limits<double>::max_exponent - 3;  // 1021
  if (e < top_exponent) {
    double d;
    do {  // Halley's iteration in product form
      const double g3 = g * (g * g);
      d = (g3 + 2 * x) / (2 * g3 + x);
      g *= d;
    } while (std::fabs(1 - d) > tolerance);
  } else {
    double d;
    do {  // near the top of the range g^3 would overflow: avoid forming it
      const double g2 = g * g;
      d = (g2 - x / g) / (x / g2 + 2 * g);
      g -= d;
    } while (g * tolerance < std::fabs(d));
  }
  return sign * (g * unscale);
}

}  // namespace tarvik::math::detail

#endif
