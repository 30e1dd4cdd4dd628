// Polynomial evaluation by Horner's rule, coefficients lowest order first.
#ifndef TARVIK_MATH_SRC_POLYNOMIAL_HPP
#define TARVIK_MATH_SRC_POLYNOMIAL_HPP

#include <cstddef>
#include <type_traits>

#include "exact_arithmetic.hpp"

namespace tarvik::math::detail {

template <class T, std::size_t N>
constexpr T evaluate_polynomial(const T (&c)[N], T x) noexcept {
    T sum = c[N - 1];
    for (std::size_t i = N - 1; i-- > 0;) sum = sum * x + c[i];
    return sum;
}

// Estrin's scheme: pairs of terms first, then pairs of pairs with x^2,
// x^4, ...: the same polynomial with a dependency chain of about log2(N)
// steps instead of N, for the paths where latency counts. Its rounding
// errors are of the size of Horner's rule for the well-conditioned
// polynomials it serves. Written out at compile time: the terms Start to
// Start + Count - 1, with powers[k] = x^(2^k).
template <std::size_t Start, std::size_t Count, class T, std::size_t N>
constexpr T estrin_terms(const T (&c)[N], const T* powers) noexcept {
    if constexpr (Count == 1) {
        return c[Start];
    } else {
        // The low block is the largest power of two below Count.
        constexpr std::size_t level = [] {
            std::size_t k = 0;
            while ((std::size_t{2} << k) < Count) ++k;
            return k;
        }();
        constexpr std::size_t low = std::size_t{1} << level;
        return estrin_terms<Start, low>(c, powers) +
               powers[level] * estrin_terms<Start + low, Count - low>(c, powers);
    }
}

template <class T, std::size_t N>
constexpr T evaluate_polynomial_estrin(const T (&c)[N], T x) noexcept {
    static_assert(N >= 1 && N <= 16);
    T powers[4] = {x, T(0), T(0), T(0)};
    if constexpr (N > 2) powers[1] = x * x;
    if constexpr (N > 4) powers[2] = powers[1] * powers[1];
    if constexpr (N > 8) powers[3] = powers[2] * powers[2];
    return estrin_terms<0, N>(c, powers);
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

// Y + P(t)/Q(t) as hi + lo: Y holds the bulk, so the sum's rounding error is
// worth keeping. P and Q go by Estrin's scheme, for latency. Inlined: an
// out-of-line long double call passes its arguments and the pair through
// memory.
template <class T, std::size_t NP, std::size_t NQ>
[[gnu::always_inline]] inline pair<T> offset_rational_pair(T y, const T (&p)[NP], const T (&q)[NQ],
                                                           T t) noexcept {
    return fast_two_sum(y, evaluate_polynomial_estrin(p, t) / evaluate_polynomial_estrin(q, t));
}

}  // namespace tarvik::math::detail

#endif
