// Polynomial evaluation by Horner's rule, coefficients lowest order first.
#ifndef TARVIK_MATH_SRC_POLYNOMIAL_HPP
#define TARVIK_MATH_SRC_POLYNOMIAL_HPP

#include <cstddef>

#include "exact_arithmetic.hpp"

namespace tarvik::math::detail {

template <class T, std::size_t N>
constexpr T evaluate_polynomial(const T (&c)[N], T x) noexcept {
    T sum = c[N - 1];
    for (std::size_t i = N - 1; i-- > 0;) sum = sum * x + c[i];
    return sum;
}

// Horner's rule with the rounding error of every step carried along and
// added once at the end: the result is as good as Horner's rule in twice
// the working precision, for polynomials whose terms cancel.
// The value comes back as hi + lo, for callers that go on in twice the
// precision, or rounded once.
template <class T, std::size_t N>
pair<T> evaluate_polynomial_pair(const T (&c)[N], T x) noexcept {
    T sum = c[N - 1];
    T err = 0;
    for (std::size_t i = N - 1; i-- > 0;) {
        const pair<T> p = two_product(sum, x);
        const pair<T> s = two_sum(p.hi, c[i]);
        sum = s.hi;
        err = err * x + (p.lo + s.lo);
    }
    return {sum, err};
}

template <class T, std::size_t N>
T evaluate_polynomial_compensated(const T (&c)[N], T x) noexcept {
    const pair<T> r = evaluate_polynomial_pair(c, x);
    return r.hi + r.lo;
}

// Y + P(t)/Q(t): the shape of every fitted correction.
template <class T, std::size_t NP, std::size_t NQ>
constexpr T offset_rational(T y, const T (&p)[NP], const T (&q)[NQ], T t) noexcept {
    return y + evaluate_polynomial(p, t) / evaluate_polynomial(q, t);
}

}  // namespace tarvik::math::detail

#endif
