// Polynomial evaluation by Horner's rule, coefficients lowest order first.
#ifndef TARVIK_MATH_SRC_POLYNOMIAL_HPP
#define TARVIK_MATH_SRC_POLYNOMIAL_HPP

#include <cstddef>

namespace tarvik::math::detail {

template <std::size_t N> constexpr double evaluate_polynomial(const double (&c)[N], double x) noexcept {
  double sum = c[N - 1];
  for (std::size_t i = N - 1; i-- > 0;) sum = sum * x + c[i];
  return sum;
}

// Y + P(t)/Q(t): the shape of every fitted correction.
template <std::size_t NP, std::size_t NQ>
constexpr double offset_rational(double y, const double (&p)[NP], const double (&q)[NQ],
                                 double t) noexcept {
  return y + evaluate_polynomial(p, t) / evaluate_polynomial(q, t);
}

}  // namespace tarvik::math::detail

#endif
