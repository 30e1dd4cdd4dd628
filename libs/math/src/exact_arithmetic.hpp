// Error-free transformations: a sum or a product returned as the rounded
// value and the exact rounding error, so that a critical step can be carried
// in twice the working precision without a wider type. They rely on
// round-to-nearest arithmetic in the type's own precision (SSE for float
// and double, the x87 unit at 64 bits for long double) and on the compiler
// not contracting a * b + c (the libraries build with -ffp-contract=off).
#ifndef TARVIK_MATH_SRC_EXACT_ARITHMETIC_HPP
#define TARVIK_MATH_SRC_EXACT_ARITHMETIC_HPP

#include <cmath>

#include "constants.hpp"

namespace tarvik::math::detail {

template <class T>
struct pair {
    T hi, lo;
};

// a + b = hi + lo exactly, when |a| >= |b| (or a is zero).
template <class T>
pair<T> fast_two_sum(T a, T b) noexcept {
    const T hi = a + b;
    return {hi, b - (hi - a)};
}

// a + b = hi + lo exactly, any order of magnitude.
template <class T>
pair<T> two_sum(T a, T b) noexcept {
    const T hi = a + b;
    const T bb = hi - a;
    return {hi, (a - (hi - bb)) + (b - bb)};
}

// a = hi + lo with hi holding the leading half of a's significand.
// |a| must stay below the largest value divided by the splitting factor.
template <class T>
pair<T> split(T a) noexcept {
    const T c = limits<T>::splitter * a;
    const T hi = c - (c - a);
    return {hi, a - hi};
}

// a * b = hi + lo exactly (Dekker), barring overflow and underflow.
template <class T>
pair<T> two_product(T a, T b) noexcept {
    const T p = a * b;
    const pair<T> as = split(a), bs = split(b);
    const T lo = ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo;
    return {p, lo};
}

// sqrt(hi + lo) as hi + lo, for hi > 0 and |lo| far below hi: the root of
// hi, corrected by the exactly formed residual.
template <class T>
pair<T> sqrt_of_pair(T hi, T lo) noexcept {
    const T r = std::sqrt(hi);
    const pair<T> rr = two_product(r, r);
    return {r, (((hi - rr.hi) - rr.lo) + lo) / (2 * r)};
}

}  // namespace tarvik::math::detail

#endif
