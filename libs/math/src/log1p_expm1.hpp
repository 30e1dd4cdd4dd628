// log1p and expm1, accurate near zero where log(1 + x) and exp(x) - 1
// cancel. One log1p algorithm for double and long double, each width with
// its own coefficients (the long double ones fitted for 64-bit significands
// by tools/math/fit_rational_long_double.py) and its own limits; expm1 has
// a form of its own in double.
#ifndef TARVIK_MATH_SRC_LOG1P_EXPM1_HPP
#define TARVIK_MATH_SRC_LOG1P_EXPM1_HPP

#include <cmath>
#include <cstdint>
#include <cstring>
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

// x (1 - x/2 + P(x)/Q(x)) ~= log1p(x) on |x| <= 0.5 and, in long double,
// x Y + x N(x)/D(x) ~= expm1(x) likewise; coefficients lowest order first.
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
// error and the tail enters to first order; below, the tail enters to first
// order too, and with the library's own approximation before its one
// rounding.
// A caller that knows 1/(1 + hi) to a few parts in a thousand or better
// passes it as `inverse`, which saves the divisions.
template <class Log1p, class T>
T log1p_of_pair(T hi, T lo, T inverse) noexcept {
    if (hi > T(0.5)) {
        const pair<T> s = two_sum(T(1), hi);
        return log_of(s.hi) + (s.lo + lo) * inverse;
    }
    if constexpr (std::is_same_v<Log1p, own_log1p>) {
        if (std::fabs(hi) >= limits<T>::epsilon) {
            const pair<T> r = log1p_small_pair(hi, log1p_ratio(hi));
            return check_result(r.hi + (r.lo + lo * inverse));
        }
    }
    return Log1p::eval(hi) + lo * inverse;
}

template <class Log1p, class T>
T log1p_of_pair(T hi, T lo) noexcept {
    return log1p_of_pair<Log1p>(hi, lo, 1 / (1 + hi));
}

// e^x - 1 in double as hi + lo for |x| <= 1/2: x + x^2/2 + x^3 P(x). x^2/2
// is formed exactly and x + x^2/2 keeps its rounding error; x^3 P(x) is
// below a sixteenth of the result, so its own rounding reaches the result
// only far below the last place. P is a near-minimax fit of
// (e^x - 1 - x - x^2/2) / x^3 on [-1/2, 1/2] (relative error 2^-57),
// evaluated by Estrin's scheme for a short dependency chain.
inline pair<double> expm1_small_pair(double x) noexcept {
    constexpr double c0 = 0.16666666666666666, c1 = 0.04166666666666679, c2 = 0.008333333333333342,
                     c3 = 0.0013888888888792352, c4 = 0.00019841269841205505, c5 = 2.480158751780227e-05,
                     c6 = 2.755731936808379e-06, c7 = 2.755712159501279e-07, c8 = 2.5051976670128072e-08,
                     c9 = 2.0955762289494408e-09, c10 = 1.6111702739215268e-10;
    const pair<double> xx = two_product(x, x);
    const double x2 = xx.hi, x4 = x2 * x2, x8 = x4 * x4;
    const double p = ((c0 + c1 * x) + x2 * (c2 + c3 * x)) + x4 * ((c4 + c5 * x) + x2 * (c6 + c7 * x)) +
                     x8 * ((c8 + c9 * x) + x2 * c10);
    const pair<double> s = fast_two_sum(x, xx.hi * 0.5);  // |x| >= x^2/2 here
    return {s.hi, s.lo + (xx.lo * 0.5 + x * x2 * p)};
}

// e^x - 1 in double for 1/2 < |x| < 709: x = k ln2 + r with |r| <= ln2/2
// (r carried as hi + lo), e^r - 1 as hi + lo from the small form, and
// 2^k (1 + (e^r - 1)) - 1 summed exactly up to the one final rounding:
// exp(x) - 1 would round twice, and by up to a whole unit where the result
// has a smaller exponent than e^x.
inline double expm1_reduced(double x) noexcept {
    constexpr double inv_ln2 = 1.4426950408889634;
    // ln 2 as a head with 32 significant bits (k ln2_hi is exact for every k
    // here) and a tail.
    constexpr double ln2_hi = 6.93147180369123816490e-01, ln2_lo = 1.90821492927058770002e-10;
    constexpr double shifter = 0x1.8p52;  // adding it rounds to an integer
    const double kd = (x * inv_ln2 + shifter) - shifter;
    const int k = static_cast<int>(kd);
    const double r1 = x - kd * ln2_hi;  // exact
    const double kl = kd * ln2_lo;
    const double r = r1 - kl;
    const double r_lo = (r1 - r) - kl;
    const pair<double> e = expm1_small_pair(r);
    // 1 + (e^r - 1), with e^(r + r_lo) = e^r (1 + r_lo) to first order.
    const pair<double> one_e = fast_two_sum(1.0, e.hi);
    const double tail = one_e.lo + (e.lo + r_lo * one_e.hi);
    // 2^k, exact: -56 < k < 1024.
    const std::uint64_t bits = static_cast<std::uint64_t>(k + 1023) << 52;
    double scale;
    std::memcpy(&scale, &bits, sizeof scale);
    const pair<double> d = two_sum(one_e.hi * scale, -1.0);
    return d.hi + (d.lo + tail * scale);
}

// e^x - 1: accurate near zero, where exp(x) - 1 cancels, and rounded once
// beyond. Every x from the overflow limit up overflows.
//
// Long double: Y x + x N(x)/D(x) on |x| <= 0.5, with Y carrying the bulk of
// the value (x Y is formed exactly: Y has 25 significant bits, so each half
// of x times Y is exact); the platform layer's e^x - 1 beyond.
template <class T>
T expm1_unchecked(T x) noexcept {
    using c = log1p_expm1_coefficients<T>;
    const T a = std::fabs(x);
    if (a > T(0.5)) {
        if (a >= limits<T>::log_max_value) {
            if (x > 0) return overflow_error<T>(false);
            return -1;
        }
        // Below this e^x is under half an ulp of 1 and e^x - 1 rounds to -1:
        // say so without the exponential, which is slow deep in its underflow.
        constexpr T minus_one_limit = -(std::numeric_limits<T>::digits + 2) * limits<T>::ln_two;
        if (x < minus_one_limit) return -1;
        if constexpr (std::is_same_v<T, double>) {
            return expm1_reduced(x);
        } else {
            return exp_minus_one_beyond_half(x);
        }
    }
    if constexpr (std::is_same_v<T, double>) {
        // Below 2^-54, x^2/2 is under a quarter of x's last place: x itself is
        // the rounded result (up to epsilon it is not).
        if (a < limits<T>::epsilon / 4) return x;
        const pair<double> e = expm1_small_pair(x);
        return e.hi + e.lo;
    } else {
        if (a < limits<T>::epsilon) return x;
        // 64 bits leave room enough for the plain quotient.
        const pair<T> xs = split(x);
        const T head = xs.hi * c::expm1_y;  // exact
        const T tail = xs.lo * c::expm1_y;  // exact
        const T small = x * evaluate_polynomial(c::expm1_n, x) / evaluate_polynomial(c::expm1_d, x);
        return head + (tail + small);
    }
}

}  // namespace tarvik::math::detail

#endif
