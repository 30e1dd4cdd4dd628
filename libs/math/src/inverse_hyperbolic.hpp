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
#include "float_bits.hpp"
#include "log1p_expm1.hpp"
#include "runtime_functions.hpp"

namespace tarvik::math::detail {

// log(x + sqrt(x^2 + one)) for one = +-1 and 1/2 <= x <= 1/sqrt(eps) (x^2
// stays far inside the range): x^2 + one and its root carried as hi + lo,
// the sum with x likewise, and the tail added to the logarithm to first
// order.
template <class T>
T log_of_root_sum(T x, T one) noexcept {
    const pair<T> xx = two_product(x, x);
    const pair<T> t = two_sum(xx.hi, one);
    const pair<T> r = sqrt_of_pair(t.hi, t.lo + xx.lo);
    const pair<T> s = two_sum(x, r.hi);
    return log_of(s.hi) + (s.lo + r.lo) / s.hi;
}

template <class Log1p, class T>
T acosh_core(T x) noexcept {
    using k = limits<T>;
    if (x < 1 || is_nan_bits(x)) return domain_error<T>();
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
        return log1p_of_pair<Log1p>(a.hi, a.lo + r.lo);
    }
    return log_of_root_sum(x, T(-1));  // log(x + sqrt(x^2 - 1))
}

template <class Log1p, class T>
T asinh_core(T x) noexcept {
    using k = limits<T>;
    if (is_nan_bits(x)) return domain_error<T>();
    if (x >= k::forth_root_epsilon) {
        if (x > k::one_over_root_epsilon) return log_of(x) + k::ln_two + 1 / (4 * x * x);
        if (x < T(0.5)) {  // log1p(x + sqrt(1 + x^2) - 1), the sum kept as hi + lo
            const pair<T> a = two_sum(x, sqrt1pm1<Log1p>(x * x));
            return log1p_of_pair<Log1p>(a.hi, a.lo);
        }
        return log_of_root_sum(x, T(1));  // log(x + sqrt(x^2 + 1))
    }
    if (x <= -k::forth_root_epsilon) return -check_result(asinh_core<Log1p>(-x));
    if (std::fabs(x) >= k::root_epsilon) return x - x * x * x / 6;  // two series terms
    return x;
}

template <class Log1p, class T>
T atanh_core(T x) noexcept {
    using k = limits<T>;
    if (x < -1 || x > 1 || is_nan_bits(x)) return domain_error<T>();
    // Within an epsilon of the width of +-1 the result is treated as the pole
    // itself (a double epsilon also in the float library).
    if (x < -1 + k::epsilon) return overflow_error<T>(true);
    if (x > 1 - k::epsilon) return overflow_error<T>(false);
    if (std::fabs(x) < k::forth_root_epsilon) {
        if (std::fabs(x) >= k::root_epsilon) return x + x * x * x / 3;
        return x;
    }
    if (std::fabs(x) < T(0.5)) {
        if constexpr (std::is_same_v<Log1p, own_log1p>) {
            // Both logarithms as hi + lo from the library's own approximation, so
            // that their difference rounds once.
            const pair<T> up = log1p_small_pair(x, log1p_ratio(x));
            const pair<T> down = log1p_small_pair(-x, log1p_ratio(-x));
            const pair<T> d = two_sum(up.hi, -down.hi);
            return (d.hi + (d.lo + (up.lo - down.lo))) / 2;
        } else {
            return (Log1p::eval(x) - Log1p::eval(-x)) / 2;
        }
    }
    // log((1 + x)/(1 - x)) / 2 with the sums and the quotient carried as
    // hi + lo, so that only the logarithm rounds.
    const pair<T> num = two_sum(T(1), x);
    const pair<T> den = two_sum(T(1), -x);
    const T q = num.hi / den.hi;
    const pair<T> qd = two_product(q, den.hi);
    const T q_lo = (((num.hi - qd.hi) - qd.lo) + num.lo - q * den.lo) / den.hi;
    return (log_of(q) + q_lo / q) / 2;
}

}  // namespace tarvik::math::detail

#endif
