// The library's own long double sine and cosine for the arguments the
// gamma reflection needs, |x| <= pi/2 (and on to 3 pi/4), to within about
// 0.7 ulp.
//
// Built from additions and multiplications only, so that the result is
// fixed by IEEE arithmetic alone: the x87 unit's transcendental
// instructions, which the Windows C run-time's sinl and cosl are, reduce
// and round differently from processor to processor (and an emulated
// x87 may compute them in double precision).
//
// Beyond pi/4 the argument is taken to pi/2 - |x|, carried as a pair with
// pi/2's next 64 bits, so that the cosine keeps its relative accuracy as x
// nears pi/2 and its value nears 0. On |y| <= pi/4 both functions are their
// Taylor series through y^21 and y^20 (the first term left out is below
// 2^-76 of the value); the cosine's 1 - y^2/2 is formed exactly.
//
// They need round-to-nearest x87 arithmetic at 64-bit precision (the
// callers see to the precision control) and -ffp-contract=off. Reentrant;
// no errno, no tables.
#ifndef TARVIK_MATH_SRC_SIN_COS_LONG_DOUBLE_HPP
#define TARVIK_MATH_SRC_SIN_COS_LONG_DOUBLE_HPP

#include <cmath>

#include "exact_arithmetic.hpp"
#include "polynomial.hpp"

namespace tarvik::math::detail::own {

namespace sin_cos {
using ld = long double;

// pi/2 rounded to 64 bits, and the rest.
inline constexpr ld half_pi_hi = 0xc90fdaa22168c235p-63L;
inline constexpr ld half_pi_lo = -0xece675d1fc8f8cbbp-129L;
// Up to here the argument is used as it is; beyond, pi/2 - |x| (exact for
// |x| up to pi: half_pi_hi and |x| are within a factor of two).
inline constexpr ld quarter_pi = 0xc90fdaa22168c235p-64L;

// sin y = y + y^3 S(y^2), cos y = 1 - y^2/2 + y^4 C(y^2): Taylor terms
// 1/n! with alternating signs, lowest order first.
inline constexpr ld sine_terms[] = {
    -1.0L / 6,
    1.0L / 120,
    -1.0L / 5040,
    1.0L / 362880,
    -1.0L / 39916800,
    1.0L / 6227020800,
    -1.0L / 1307674368000,
    1.0L / 355687428096000,
    -1.0L / 121645100408832000,
    1.0L / 51090942171709440000.0L,  // 21!
};
inline constexpr ld cosine_terms[] = {
    1.0L / 24,
    -1.0L / 720,
    1.0L / 40320,
    -1.0L / 3628800,
    1.0L / 479001600,
    -1.0L / 87178291200,
    1.0L / 20922789888000,
    -1.0L / 6402373705728000,
    1.0L / 2432902008176640000,
};

// sin(y + tail) for |y| <= pi/4, |tail| at most half an ulp of y:
// cos(y) ~ 1 - y^2/2 is enough for the tail's share.
inline ld sine_near_zero(ld y, ld tail) noexcept {
    const ld y2 = y * y;
    const ld small = y * y2 * evaluate_polynomial(sine_terms, y2) + (tail - tail * y2 * 0.5L);
    return y + small;
}

// cos(y + tail) for |y| <= pi/4, |tail| at most half an ulp of y: y^2/2
// exact as a pair, 1 minus its head exact as a pair, one rounding at the
// end.
inline ld cosine_near_zero(ld y, ld tail) noexcept {
    const pair<ld> sq = two_product(y, y);
    const ld half_hi = sq.hi * 0.5L, half_lo = sq.lo * 0.5L;  // exact
    const pair<ld> head = fast_two_sum(ld(1), -half_hi);
    const ld y2 = sq.hi;
    const ld small = y2 * y2 * evaluate_polynomial(cosine_terms, y2) - half_lo - tail * y;
    return head.hi + (head.lo + small);
}

// pi/2 - a for pi/4 < a <= 3 pi/4 as hi + lo: the first difference is exact,
// and hi, a multiple of a's ulp unless zero, outweighs pi/2's tail.
inline pair<ld> from_half_pi(ld a) noexcept { return fast_two_sum(half_pi_hi - a, half_pi_lo); }
}  // namespace sin_cos

// sin x for |x| <= 3 pi/4, within about 0.7 ulp; sin(-0) = -0, a NaN
// gives a NaN. Larger arguments are outside its contract.
inline long double sin(long double x) noexcept {
    const long double a = std::fabs(x);
    long double r;
    if (a <= sin_cos::quarter_pi) {
        r = sin_cos::sine_near_zero(a, 0);
    } else {
        const pair<long double> y = sin_cos::from_half_pi(a);
        r = sin_cos::cosine_near_zero(y.hi, y.lo);
    }
    return std::signbit(x) ? -r : r;
}

// cos x for |x| <= 3 pi/4, within about 0.7 ulp (relative: also near
// pi/2, where the value nears 0); a NaN gives a NaN. Larger arguments are
// outside its contract.
inline long double cos(long double x) noexcept {
    const long double a = std::fabs(x);
    if (a <= sin_cos::quarter_pi) return sin_cos::cosine_near_zero(a, 0);
    const pair<long double> y = sin_cos::from_half_pi(a);
    return sin_cos::sine_near_zero(y.hi, y.lo);
}

}  // namespace tarvik::math::detail::own

#endif
