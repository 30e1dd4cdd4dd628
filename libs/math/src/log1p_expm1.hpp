// log1p and expm1, accurate near zero where log(1 + x) and exp(x) - 1
// cancel, and the sqrt(1 + t) - 1 routine built on both. One algorithm for
// double and long double; each width has its own coefficients (the long
// double ones fitted for 64-bit significands by
// tools/math/fit_rational_long_double.py) and its own limits.
#ifndef TARVIK_MATH_SRC_LOG1P_EXPM1_HPP
#define TARVIK_MATH_SRC_LOG1P_EXPM1_HPP

#include <cmath>
#include <limits>
#include <type_traits>

#include "constants.hpp"
#include "error_policy.hpp"
#include "exact_arithmetic.hpp"
#include "float_bits.hpp"
#include "fitted_coefficients_long_double.hpp"
#include "polynomial.hpp"
#include "runtime_functions.hpp"

namespace tarvik::math::detail {

// x (1 - x/2 + P(x)/Q(x)) ~= log1p(x) and x Y + x N(x)/D(x) ~= expm1(x) on
// |x| <= 0.5, coefficients lowest order first.
template <class T>
struct log1p_expm1_coefficients;

template <>
struct log1p_expm1_coefficients<double> {
    static constexpr double log1p_p[] = {1.5141069795941984e-17, 3.5495104378055055e-16, 0.3333333333333284,
                                         0.9924906354336586,     1.1143969784156509,     0.5805293794926966,
                                         0.13703234928513214,    0.011294864812099712};
    static constexpr double log1p_q[] = {1,
                                         3.72747190630115,
                                         5.538794864972034,
                                         4.159201143419005,
                                         1.6423855110312755,
                                         0.31706251443180916,
                                         0.022665554431410242,
                                         -2.9252538135177775e-6};
    static constexpr double expm1_y = 1.0281276702880859375;
    static constexpr double expm1_n[] = {-0.028127670288085938, 0.5127818629906453,   -0.06310029069350198,
                                         0.011638457975729296,  -0.00052143390687521, 2.1491399776965687e-5};
    static constexpr double expm1_d[] = {1,
                                         -0.45442309511354756,
                                         0.09085038957091171,
                                         -0.010088963629815501,
                                         0.0006300340747869227,
                                         -1.7976570003654403e-5};
};

template <>
struct log1p_expm1_coefficients<long double> {
    static constexpr const auto& log1p_p = fitted_long_double::log1p_p;
    static constexpr const auto& log1p_q = fitted_long_double::log1p_q;
    static constexpr long double expm1_y = 1.0281276702880859375L;
    static constexpr const auto& expm1_n = fitted_long_double::expm1_p;
    static constexpr const auto& expm1_d = fitted_long_double::expm1_q;
};

// The domain and pole tests every log1p starts with. Returns true and sets
// `result` when x is outside the domain (x < -1) or at the pole (x == -1).
template <class T>
bool log1p_out_of_domain(T x, T& result) noexcept {
    if (x < -1) {
        result = domain_error<T>();
        return true;
    }
    if (x == -1) {
        result = overflow_error<T>(true);
        return true;
    }
    return false;
}

// x (1 - x/2 + ratio) as hi + lo: 1 - x/2 is exact as a pair, the sum with
// the small ratio keeps its rounding error, and so does the product with x,
// so that the caller rounds once.
template <class T>
pair<T> log1p_small_pair(T x, T ratio) noexcept {
    const pair<T> head = fast_two_sum(T(1), -x / 2);
    const pair<T> sum = fast_two_sum(head.hi, ratio);
    const pair<T> prod = two_product(x, sum.hi);
    return {prod.hi, prod.lo + x * (sum.lo + head.lo)};
}

// P(x)/Q(x) of log1p on |x| <= 0.5.
template <class T>
T log1p_ratio(T x) noexcept {
    using c = log1p_expm1_coefficients<T>;
    if (x < T(-0.25)) {
        // Toward -1/2 the terms of P and Q cancel (their zeros and poles imitate
        // the logarithm's branch point at -1): each loses a few bits in plain
        // Horner, so the sums are carried in twice the precision here.
        return evaluate_polynomial_compensated(c::log1p_p, x) /
               evaluate_polynomial_compensated(c::log1p_q, x);
    }
    return evaluate_polynomial(c::log1p_p, x) / evaluate_polynomial(c::log1p_q, x);
}

// log1p by the library's own approximation, before any result check:
// x (1 - x/2 + P(x)/Q(x)) on |x| <= 0.5, log(1 + x) beyond.
template <class T>
T log1p_approximation(T x) noexcept {
    T result;
    if (log1p_out_of_domain(x, result)) return result;
    const T a = std::fabs(x);
    if (a > T(0.5)) {
        // 1 + x keeps its rounding error (none below -1/2), which enters the
        // logarithm to first order.
        if (!is_finite_bits(x)) return log_of(x);
        const pair<T> s = two_sum(T(1), x);
        return log_of(s.hi) + s.lo / s.hi;
    }
    if (a < limits<T>::epsilon) return x;
    const T ratio = log1p_ratio(x);
    const pair<T> r = log1p_small_pair(x, ratio);
    return r.hi + r.lo;
}

// The two log1p flavours the inverse hyperbolics can be built on.
struct own_log1p {  // double and long double libraries
    template <class T>
    static T eval(T x) noexcept {
        return check_result(log1p_approximation(x));
    }
};
struct platform_log1p {  // float library, and the double library's export
    template <class T>
    static T eval(T x) noexcept {
        T result;
        if (log1p_out_of_domain(x, result)) return result;
        return std::log1p(x);
    }
};

// log1p(hi + lo), for a value carried as hi + lo with |lo| far below |hi|:
// above 1/2, where log1p is log(1 + x), the sum 1 + hi keeps its rounding
// error and the tail enters to first order.
template <class Log1p, class T>
T log1p_of_pair(T hi, T lo) noexcept {
    if (hi > T(0.5)) {
        const pair<T> s = two_sum(T(1), hi);
        return log_of(s.hi) + (s.lo + lo) / s.hi;
    }
    return Log1p::eval(hi) + lo / (1 + hi);
}

// e^x - 1: Y x + x N(x)/D(x) on |x| <= 0.5, with Y carrying the bulk of the
// value; exp(x) - 1 beyond. Every x from the overflow limit up overflows.
//
// x Y is formed exactly (Y has 25 significant bits, so each half of x
// times Y is exact), and the whole sum is carried to one final rounding.
template <class T>
T expm1_unchecked(T x) noexcept {
    using c = log1p_expm1_coefficients<T>;
    const T a = std::fabs(x);
    if (a > T(0.5)) {
        if (a >= limits<T>::log_max_value) {
            if (x > 0) return overflow_error<T>(false);
            return -1;
        }
        // Below this e^x is under half an ulp of 1 and exp(x) - 1 rounds to -1:
        // say so without calling exp, which is slow deep in its underflow.
        constexpr T minus_one_limit = -(std::numeric_limits<T>::digits + 2) * limits<T>::ln_two;
        if (x < minus_one_limit) return -1;
        return exp_minus_one_beyond_half(x);
    }
    if (a < limits<T>::epsilon) return x;
    const pair<T> xs = split(x);
    const T head = xs.hi * c::expm1_y;  // exact
    const T tail = xs.lo * c::expm1_y;  // exact
    if constexpr (std::is_same_v<T, long double>) {
        // 64 bits leave room enough for the plain quotient; the x87 unit would
        // pay for the compensated sums below with several times the time.
        const T small = x * evaluate_polynomial(c::expm1_n, x) / evaluate_polynomial(c::expm1_d, x);
        return head + (tail + small);
    }
    // The rest stays in twice the precision up to the one final rounding: N
    // and D as hi + lo, their quotient with its remainder, x times it exactly,
    // and the sum with x Y.
    const pair<T> n = evaluate_polynomial_pair(c::expm1_n, x);
    const pair<T> d = evaluate_polynomial_pair(c::expm1_d, x);
    const T q = n.hi / d.hi;
    const pair<T> qd = two_product(q, d.hi);
    const T q_lo = (((n.hi - qd.hi) - qd.lo) + n.lo - q * d.lo) / d.hi;
    const pair<T> small = two_product(x, q);
    const pair<T> sum = two_sum(head, small.hi);
    return sum.hi + (sum.lo + (tail + (small.lo + x * q_lo)));
}

// sqrt(1 + t) - 1 for t >= -1, without the cancellation near t = 0.
template <class Log1p, class T>
T sqrt1pm1(T t) noexcept {
    if (std::fabs(t) > T(0.75)) return std::sqrt(1 + t) - 1;
    return check_result(expm1_unchecked(Log1p::eval(t) / 2));
}

}  // namespace tarvik::math::detail

#endif
