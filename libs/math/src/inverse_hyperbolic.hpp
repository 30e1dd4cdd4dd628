// acosh, asinh and atanh in double or long double, before the exported
// result check. Each takes the log1p flavour of its library (own
// approximation with the result check, or domain tests plus the platform's
// log1p); the thresholds are those of the evaluation width.
#ifndef TARVIK_MATH_SRC_INVERSE_HYPERBOLIC_HPP
#define TARVIK_MATH_SRC_INVERSE_HYPERBOLIC_HPP

#include <cmath>
#include <type_traits>

#include "constants.hpp"
#include "error_policy.hpp"
#include "exact_arithmetic.hpp"
#include "fitted_coefficients.hpp"
#include "float_bits.hpp"
#include "log1p_expm1.hpp"
#include "polynomial.hpp"
#include "runtime_functions.hpp"

namespace tarvik::math::detail {

// log(x + sqrt(x^2 + one)) for one = +-1 and 1/2 <= x <= 1/sqrt(eps) (x^2
// stays far inside the range): x^2 + one and its root carried as hi + lo,
// the sum with x likewise, and the tail added to the logarithm to first
// order. The tail is scaled by 1/sum = one (sqrt(x^2 + one) - x), which
// needs no division and is far more accurate than a correction term needs.
template <class T>
T log_of_root_sum(T x, T one) noexcept {
    const pair<T> xx = two_product(x, x);
    const pair<T> t = two_sum(xx.hi, one);
    const pair<T> r = sqrt_of_pair(t.hi, t.lo + xx.lo);
    const pair<T> s = two_sum(x, r.hi);
    return log_of(s.hi) + (s.lo + r.lo) * (one * (r.hi - x));
}

// log(x + sqrt(x^2 + one)) for one = +-1 and 2 <= x <= 1/sqrt(eps):
// x + sqrt(x^2 + one) = 2x + one w with w = 1/(x + sqrt(x^2 + one)), where
// one w is at most a thirteenth of the sum, so that w's own rounding hardly
// reaches the result; the sum keeps its rounding error, which enters the
// logarithm to first order (1/sum is w).
template <class T>
T log_of_root_sum_large(T x, T one) noexcept {
    const T w = 1 / (x + std::sqrt(x * x + one));
    const pair<T> s = fast_two_sum(2 * x, one * w);
    return log_of(s.hi) + s.lo * w;
}

template <class Log1p, class T>
T acosh_core(T x) noexcept {
    using k = limits<T>;
    if (!(x >= 1)) return domain_error<T>();  // below 1, or NaN
    const T y = x - 1;
    if (y < k::root_epsilon) {
        // Series of acosh(1 + y) / sqrt(2y): the next term is below rounding.
        return std::sqrt(2 * y) * (1 - y / 12 + 3 * y * y / 160);
    }
    if (x > k::one_over_root_epsilon) return log_of(x) + k::ln_two;  // x^2 - 1 == x^2
    // The argument of the logarithm is carried as hi + lo (exact squares, a
    // corrected root), so that only the logarithm itself rounds.
    if (x < T(1.5)) {  // log1p(y + sqrt(y^2 + 2y))
        const pair<T> yy = two_product(y, y);
        const pair<T> t = two_sum(yy.hi, 2 * y);
        const pair<T> r = sqrt_of_pair(t.hi, t.lo + yy.lo);
        const pair<T> a = two_sum(y, r.hi);
        // 1/(1 + a) = x - sqrt(x^2 - 1) = 1 + y - r, for the tail's scale.
        return log1p_of_pair<Log1p>(a.hi, a.lo + r.lo, (1 + y) - r.hi);
    }
    if (x < 2) return log_of_root_sum(x, T(-1));  // log(x + sqrt(x^2 - 1))
    return log_of_root_sum_large(x, T(-1));
}

// asinh(a) = a + a^3 (Y + P/Q)(a^2) for eps^(1/4) <= a < 1/2 in double.
inline constexpr double asinh_small_y = -0.16666667163372039794921875;

// asinh(a) for eps^(1/4) <= a < 1/2 as log1p(a + sqrt(1 + a^2) - 1), where
// sqrt(1 + t) - 1 = t / (1 + sqrt(1 + t)) does not cancel. t = a^2, the
// root and the quotient are carried as hi + lo; the reciprocals that only
// scale a correction term are taken from short series (relative errors
// below 2 percent, on terms already below the last place).
template <class Log1p, class T>
T asinh_small(T a) noexcept {
    const pair<T> t = two_product(a, a);
    const pair<T> u = fast_two_sum(T(1), t.hi);
    const T s = std::sqrt(u.hi);
    const pair<T> ss = two_product(s, s);
    const T s_lo = (((u.hi - ss.hi) - ss.lo) + (u.lo + t.lo)) * (1 - s / 2);  // 1/(2s), s < 1.12
    const pair<T> d = fast_two_sum(s, T(1));                                  // s >= 1
    const T d_lo = d.lo + s_lo;
    const T r = t.hi / d.hi;
    const pair<T> rd = two_product(r, d.hi);
    const T r_lo = ((((t.hi - rd.hi) - rd.lo) + t.lo) - r * d_lo) * ((4 - d.hi) / 4);  // 1/d, 2 <= d < 2.12
    const pair<T> sum = fast_two_sum(a, r);                                            // a >= r
    return log1p_of_pair<Log1p>(sum.hi, sum.lo + r_lo);
}

template <class Log1p, class T>
T asinh_core(T x) noexcept {
    using k = limits<T>;
    if (x != x) return domain_error<T>();  // NaN
    const T a = std::fabs(x);
    if (a >= k::forth_root_epsilon) {
        T r;
        if (a > k::one_over_root_epsilon) {
            r = log_of(a) + k::ln_two + 1 / (4 * a * a);
        } else if (a < T(0.5)) {
            if constexpr (std::is_same_v<T, double>) {
                // a + a^3 (Y + P/Q)(a^2): the cubic term is under a twentieth of
                // the result, so its roundings hardly reach the last place.
                const T t = a * a;
                const pair<T> c =
                    offset_rational_pair(asinh_small_y, fitted::asinh_0_05_p, fitted::asinh_0_05_q, t);
                r = a + (a * t) * (c.hi + c.lo);
            } else {
                r = asinh_small<Log1p>(a);
            }
        } else if (a < 2) {
            r = log_of_root_sum(a, T(1));  // log(a + sqrt(a^2 + 1))
        } else {
            r = log_of_root_sum_large(a, T(1));
        }
        // Odd: a negative argument gets the checked result of its magnitude.
        return x < 0 ? -check_result(r) : r;
    }
    if (a >= k::root_epsilon) return x - x * x * x / 6;  // two series terms
    return x;
}

// atanh(a) for eps^(1/4) <= a < 1/5 as log1p(y) / 2 with y = 2a / (1 - a)
// below 1/2, carried as hi + lo (the reciprocal that scales the remainder
// is the series (1 + a)(1 + a^2), within a^4 of 1/(1 - a)).
template <class Log1p, class T>
T atanh_small(T a) noexcept {
    const pair<T> den = fast_two_sum(T(1), -a);
    const T y = 2 * a / den.hi;
    const pair<T> yd = two_product(y, den.hi);
    const T y_lo = (((2 * a - yd.hi) - yd.lo) - y * den.lo) * ((1 + a) * (1 + a * a));
    return log1p_of_pair<Log1p>(y, y_lo) / 2;
}

template <class Log1p, class T>
T atanh_core(T x) noexcept {
    using k = limits<T>;
    if (!(std::fabs(x) <= 1)) return domain_error<T>();  // beyond +-1, or NaN
    // Within an epsilon of the width of +-1 the result is treated as the pole
    // itself (a double epsilon also in the float library).
    if (x < -1 + k::epsilon) return overflow_error<T>(true);
    if (x > 1 - k::epsilon) return overflow_error<T>(false);
    const T a = std::fabs(x);
    if (a < k::forth_root_epsilon) {
        if (a >= k::root_epsilon) return x + x * x * x / 3;
        return x;
    }
    T r;
    if (a < T(0.2)) {
        r = atanh_small<Log1p>(a);
    } else {
        // log((1 + a)/(1 - a)) / 2 with the sums and the quotient carried as
        // hi + lo, so that only the logarithm rounds (the quotient is at least
        // 3/2: no cancellation in the logarithm).
        // The quotient's remainder num - q den, divided by num, is its
        // relative error: one division for the tail.
        const pair<T> num = two_sum(T(1), a);
        const pair<T> den = two_sum(T(1), -a);
        const T q = num.hi / den.hi;
        const pair<T> qd = two_product(q, den.hi);
        const T remainder = ((num.hi - qd.hi) - qd.lo) + num.lo - q * den.lo;
        r = (log_of(q) + remainder / num.hi) / 2;
    }
    return x < 0 ? -r : r;
}

}  // namespace tarvik::math::detail

#endif
