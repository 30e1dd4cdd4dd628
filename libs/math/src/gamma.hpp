// Gamma and ln |Gamma| in double or long double, before the exported result
// check.
//
// Both rest on a Lanczos approximation (13 terms in double, 15 in long
// double), the factorial table for integers, the reflection formula below
// zero, and (ln Gamma on [sqrt(eps), 15)) three rational approximations
// around the zeros at 1 and 2. The widths share the algorithm; each has its
// own coefficients and limits.
#ifndef TARVIK_MATH_SRC_GAMMA_HPP
#define TARVIK_MATH_SRC_GAMMA_HPP

#include <cmath>
#include <limits>
#include <type_traits>

#include "constants.hpp"
#include "error_policy.hpp"
#include "exact_arithmetic.hpp"
#include "factorials.hpp"
#include "factorials_long_double.hpp"
#include "fitted_coefficients.hpp"
#include "fitted_coefficients_long_double.hpp"
#include "float_bits.hpp"
#include "lanczos_long_double.hpp"
#include "lgamma_zeros.hpp"
#include "log1p_expm1.hpp"
#include "polynomial.hpp"
#include "rounding.hpp"
#include "runtime_functions.hpp"

namespace tarvik::math::detail {

// Gamma(z) ~= L(z) (z + g - 0.5)^(z - 0.5) / e^(z + g - 0.5), L = N/D with D
// the rising product z(z+1)...(z+n-2). Lexp = L / e^g.
namespace lanczos {
inline constexpr double g = 6.024680040776729583740234375;
inline constexpr double num[13] = {
    23531376880.41076,  42919803642.6491,   35711959237.35567,  17921034426.03721,  6039542586.352028,
    1439720407.3117216, 248874557.86205417, 31426415.585400194, 2876370.6289353725, 186056.26539522348,
    8071.672002365816,  210.82427775157936, 2.5066282746310002};
inline constexpr double num_exp_g[13] = {
    56906521.913471565, 103794043.11634454, 86363131.2881386,    43338889.32467614, 14605578.087685067,
    3481712.154980646,  601859.6171681099,  75999.29304014542,   6955.999602515376, 449.9445569063168,
    19.519927882476175, 0.5098416655656676, 0.006061842346248907};
inline constexpr double den[13] = {0,       39916800, 120543840, 150917976, 105258076, 45995730, 13339535,
                                   2637558, 357423,   32670,     1925,      66,        1};
}  // namespace lanczos

template <class T>
struct gamma_coefficients;

template <>
struct gamma_coefficients<double> {
    static constexpr double g = lanczos::g;
    static constexpr const auto& num = lanczos::num;
    static constexpr const auto& num_exp_g = lanczos::num_exp_g;
    static constexpr const auto& den = lanczos::den;
    // Above these the powers of z would overflow: evaluate in w = 1/z instead.
    static constexpr double direct_limit = 4.31965e25;
    static constexpr double direct_limit_exp_g = 4.76886e25;
    static constexpr const auto& factorials = detail::factorials;
    static constexpr const auto& p_1_15 = fitted::lgamma_1_15_p;
    static constexpr const auto& q_1_15 = fitted::lgamma_1_15_q;
    static constexpr const auto& p_15_2 = fitted::lgamma_15_2_p;
    static constexpr const auto& q_15_2 = fitted::lgamma_15_2_q;
    static constexpr const auto& p_2_3 = fitted::lgamma_2_3_p;
    static constexpr const auto& q_2_3 = fitted::lgamma_2_3_q;
};

template <>
struct gamma_coefficients<long double> {
    static constexpr long double g = lanczos_long_double::g;
    static constexpr const auto& num = lanczos_long_double::num;
    static constexpr const auto& num_exp_g = lanczos_long_double::num_exp_g;
    static constexpr const auto& den = lanczos_long_double::den;
    // z^14 times the largest coefficient stays far inside the range.
    static constexpr long double direct_limit = 1e300L;
    static constexpr long double direct_limit_exp_g = 1e300L;
    static constexpr const auto& factorials = factorials_long_double;
    static constexpr const auto& p_1_15 = fitted_long_double::lgamma_1_15_p;
    static constexpr const auto& q_1_15 = fitted_long_double::lgamma_1_15_q;
    static constexpr const auto& p_15_2 = fitted_long_double::lgamma_15_2_p;
    static constexpr const auto& q_15_2 = fitted_long_double::lgamma_15_2_q;
    static constexpr const auto& p_2_3 = fitted_long_double::lgamma_2_3_p;
    static constexpr const auto& q_2_3 = fitted_long_double::lgamma_2_3_q;
};

// N(z)/D(z), or the same ratio as polynomials in 1/z for huge z. The sums
// of degree 12 (14) round at every step: where the result needs the sum's
// full precision (Gamma itself) they are carried in twice the precision and
// leave the quotient with about one rounding; under a logarithm plain
// Horner is enough.
template <bool Compensated, class T, std::size_t N>
T lanczos_ratio(const T (&n)[N], const T (&d)[N], T z, T limit) noexcept {
    if (z <= limit) {
        if constexpr (Compensated) {
            return evaluate_polynomial_compensated(n, z) / evaluate_polynomial_compensated(d, z);
        } else {
            return evaluate_polynomial(n, z) / evaluate_polynomial(d, z);
        }
    }
    const T w = 1 / z;
    // Horner in w from a_0 on gives sum a_k w^(n-1-k) = z^-(n-1) * sum a_k z^k.
    T a = 0, b = 0;
    for (std::size_t k = 0; k < N; ++k) {
        a = a * w + n[k];
        b = b * w + d[k];
    }
    return a / b;
}

template <bool Compensated, class T>
T lanczos_sum(T z) noexcept {
    using c = gamma_coefficients<T>;
    return lanczos_ratio<Compensated>(c::num, c::den, z, c::direct_limit);
}
template <class T>
T lanczos_sum_exp_g_scaled(T z) noexcept {
    using c = gamma_coefficients<T>;
    return lanczos_ratio<false>(c::num_exp_g, c::den, z, c::direct_limit_exp_g);
}

// h = z + g - 0.5 and the exact rounding error of that sum, hi + lo.
template <class T>
pair<T> lanczos_base(T z) noexcept {
    constexpr T shift = gamma_coefficients<T>::g - T(0.5);  // exact
    if (!is_finite_bits(z)) return {z, T(0)};
    return std::fabs(z) > shift ? fast_two_sum(z, shift) : fast_two_sum(shift, z);
}

// z sin(pi z), without forming pi z for large z: the distance to the nearest
// integer carries the sine, the parity of floor|z| its sign.
template <class T>
T reflection_sine(T z) noexcept {
    const T a = std::fabs(z);
    const T f = floor_of(a);
    T d, s;
    if (floor_of(f / 2) * 2 != f) {  // parity of the whole value, not of a 32-bit cut
        d = f + 1 - a;
        s = -1;
    } else {
        d = a - f;
        s = 1;
    }
    if (d > T(0.5)) d = 1 - d;
    return s * a * sin_of(limits<T>::pi * d);
}

// The parts of Gamma(z) = sum h^(z - 0.5) / e^h for z >= sqrt(eps): the
// Lanczos sum, h = z + g - 0.5 rounded, and ln h.
template <class T>
struct lanczos_terms {
    T sum, h, log_h;
};

template <class T, bool Precise>
lanczos_terms<T> lanczos_terms_of(T z) noexcept {
    // The rounding error of h would reach the result as g/h times itself
    // (d/dh of (z - 0.5) ln h - h is -g/h): fold it into the Lanczos sum.
    const pair<T> h = lanczos_base(z);
    T sum = lanczos_sum<Precise>(z);
    sum -= sum * (gamma_coefficients<T>::g * h.lo / h.hi);
    return {sum, h.hi, log_of(h.hi)};
}

template <class T>
T sign_of(T v) noexcept {
    if (v == 0) return 0;
    return sign_bit(v) ? -1 : 1;
}

// Gamma(z). `Precise` = false serves callers that take the logarithm of the
// result, where the Lanczos sum needs no extra precision.
template <class T, bool Precise = true>
T gamma_core(T z) noexcept {
    using c = gamma_coefficients<T>;
    using k = limits<T>;
    constexpr int factorial_count = sizeof(c::factorials) / sizeof(c::factorials[0]);
    // A NaN passes without a report; it must not reach the run-time's
    // logarithm, which reports a domain error for it on some platforms.
    if (z != z) return z;
    T result = 1;
    if (z <= 0) {
        if (floor_of(z) == z) return pole_error<T>();
        if (z <= -20) {
            // w = -z is no integer (the pole test above) and at least 20:
            // Gamma(w) comes from the Lanczos form.
            const T w = -z;
            const T s = reflection_sine(z);
            const lanczos_terms<T> t = lanczos_terms_of<T, Precise>(w);
            T r;
            if (w * t.log_h > k::log_max_value) {
                // Gamma(w) s may overflow although the result is in range,
                // down into the subnormals: divide by Gamma(w)'s two factors
                // in turn, so that only the last division rounds to a
                // subnormal. Past the point where one factor overflows the
                // result is far below the smallest subnormal.
                if (t.log_h * w / 2 > k::log_max_value) return underflow_error<T>();
                const T hp = pow_of(t.h, w / 2 - T(0.25));
                const T factor = (hp / exp_of(t.h)) * t.sum;
                r = -k::pi / (factor * s) / hp;
            } else {
                r = (pow_of(t.h, w - T(0.5)) / exp_of(t.h)) * t.sum * s;
                if (std::fabs(r) < 1 && k::max_value * std::fabs(r) < k::pi) {
                    return overflow_error<T>(sign_of(r) > 0);  // -sign(r) * infinity
                }
                r = -k::pi / r;
            }
            if (r == 0) return underflow_error<T>();
            if (classify_bits(r) == FP_SUBNORMAL) return subnormal_result(r);
            return r;
        }
        while (z < 0) {  // shift up into (0, 1): Gamma(z) = Gamma(z + 1) / z
            result /= z;
            z += 1;
        }
    }
    if (floor_of(z) == z && z < factorial_count - 1) {
        return result * c::factorials[trunc_to_int(static_cast<double>(z)) - 1];
    }
    if (z < k::root_epsilon) {
        if (z < k::reciprocal_max_value) result = overflow_error<T>(false);
        return result * (1 / z - k::euler_gamma);
    }
    const lanczos_terms<T> t = lanczos_terms_of<T, Precise>(z);
    result *= t.sum;
    if (z * t.log_h > k::log_max_value) {
        // h^(z - 0.5) alone would overflow: apply it in two halves.
        if (t.log_h * z / 2 > k::log_max_value) return overflow_error<T>(sign_of(result) < 0);
        const T hp = pow_of(t.h, z / 2 - T(0.25));
        result = (hp / exp_of(t.h)) * result;
        if (k::max_value / hp < result) return overflow_error<T>(sign_of(result) < 0);
        return result * hp;
    }
    return (pow_of(t.h, z - T(0.5)) / exp_of(t.h)) * result;
}

// ln |Gamma(z)| for sqrt(eps) <= z < 15, with zm1 = z - 1 and zm2 = z - 2
// formed once by the caller so that the zeros at 1 and 2 are exact.
template <class T>
T lgamma_small(T z, T zm1, T zm2) noexcept {
    using c = gamma_coefficients<T>;
    constexpr T y_1_15 = 0.52815341949462890625;   // [1, 1.5], t = z - 1
    constexpr T y_15_2 = 0.452017307281494140625;  // (1.5, 2), t = 2 - z
    constexpr T y_2_3 = 0.158963680267333984375;   // [2, 3), t = z - 2
    if (z < limits<T>::epsilon) return -log_of(z);
    if (zm1 == 0 || zm2 == 0) return 0;
    if (z > 2) {
        T r = 0;
        while (z >= 3) {  // ln Gamma(z) = ln(z - 1) + ln Gamma(z - 1)
            z -= 1;
            r += log_of(z);
        }
        zm2 = z - 2;
        const T p = zm2 * (z + 1);
        const T rat = evaluate_polynomial(c::p_2_3, zm2) / evaluate_polynomial(c::q_2_3, zm2);
        return r + (p * y_2_3 + p * rat);
    }
    T r = 0;
    if (z < 1) {  // ln Gamma(z) = ln Gamma(z + 1) - ln z
        r = -log_of(z);
        zm2 = zm1;
        zm1 = z;
        z = z + 1;
    }
    // On [1, 2] the prefix multiplies the numerator before the division by the
    // denominator, unlike [2, 3) above, where the quotient is formed first.
    if (z <= T(1.5)) {
        const T p = zm1 * zm2;
        return r +
               (p * y_1_15 + p * evaluate_polynomial(c::p_1_15, zm1) / evaluate_polynomial(c::q_1_15, zm1));
    }
    const T p = zm2 * zm1;
    return r + (p * y_15_2 + p * evaluate_polynomial(c::p_15_2, -zm2) / evaluate_polynomial(c::q_15_2, -zm2));
}

// ln |Gamma(z)| for -24 < z <= -sqrt(eps), off the poles, where the function
// has its zeros: the reflection pi / |Gamma(w) w sin(pi w)| (w = -z) formed as
// one quotient v whose logarithm is taken once. Near a zero v is close to 1,
// and the logarithm's absolute error is v's relative error: pi w, the sine,
// the products and the quotient by pi are carried as hi + lo, so that what
// remains is Gamma(w)'s own error. Right at the zeros that error is still
// far above the result: there lgamma_near_zero takes over.
template <class T>
T lgamma_reflection_near_zeros(T z) noexcept {
    using k = limits<T>;
    const T w = -z;
    const T f = floor_of(w);
    T d = w - f;                // exact, in (0, 1)
    if (d > T(0.5)) d = 1 - d;  // exact: |sin(pi w)| = sin(pi d)
    const pair<T> pd0 = two_product(k::pi, d);
    const pair<T> pd = fast_two_sum(pd0.hi, pd0.lo + k::pi_tail * d);
    const T sin_hi = sin_of(pd.hi);
    const T sin_lo = cos_of(pd.hi) * pd.lo;
    const pair<T> ws = two_product(w, sin_hi);  // w sin(pi d)
    const T ws_lo = ws.lo + w * sin_lo;
    const T g = gamma_core(w);
    const pair<T> gt = two_product(g, ws.hi);  // Gamma(w) w sin(pi d)
    const T gt_lo = gt.lo + g * ws_lo;
    const T q = gt.hi / k::pi;  // ... / pi
    const pair<T> qp = two_product(q, k::pi);
    const T q_lo = (((gt.hi - qp.hi) - qp.lo) + gt_lo - q * k::pi_tail) / k::pi;
    return -(log_of(q) + q_lo / q);
}

template <class T>
constexpr const auto& zeros_of_lgamma() noexcept {
    if constexpr (std::is_same_v<T, long double>) {
        return lgamma_zeros::zeros_l;
    } else {
        return lgamma_zeros::zeros_d;
    }
}

// ln |Gamma(z)| near its zeros below -2, as the expansion around the
// nearest zero (lgamma_zeros.hpp): with t = z - x0 and d = x0 - p (p the
// pole next to that zero), H(t) - ln(1 + t/d), where H is the series of
// the part without the pole. Elsewhere the quotient form's absolute error
// of a few units of 1 is small beside the result; here the result goes to
// zero with t. The two terms cancel in part (up to a factor of about 2),
// so t, t/d, the logarithm and the leading term of H are carried as
// hi + lo up to one final rounding. False when z is out of reach of both
// zeros between its poles.
template <class T>
bool lgamma_near_zero(T z, T& result) noexcept {
    // The zeros between the poles on either side of z: the one right of the
    // lower pole and the one left of the upper pole.
    const T below = floor_of(z);
    const lgamma_zeros::lgamma_zero<T>* nearest = nullptr;
    pair<T> t{0, 0};
    for (const auto& zero : zeros_of_lgamma<T>()) {
        const bool between = zero.offset > 0 ? zero.pole == below : zero.pole == below + 1;
        if (!between) continue;
        // z - hi is exact (they are within a factor 2 of each other), and so
        // is the pair with lo.
        const pair<T> tz = two_sum(z - zero.hi, -zero.lo);
        if (std::fabs(tz.hi) <= zero.reach && (nearest == nullptr || std::fabs(tz.hi) < std::fabs(t.hi))) {
            nearest = &zero;
            t = tz;
        }
    }
    if (nearest == nullptr) return false;
    const lgamma_zeros::lgamma_zero<T>& zero = *nearest;
    const T* b = zero.coefficients;

    // H(t) = t (b_1 + t s), s by Horner from b_2 on; the last two steps in
    // pairs.
    T s = 0;
    for (int k = zero.count; k-- > 1;) s = s * t.hi + b[k];
    const pair<T> ts = two_product(t.hi, s);
    const pair<T> inner = two_sum(b[0], ts.hi);
    const T inner_lo = inner.lo + ts.lo + zero.first_lo + t.lo * s;
    const pair<T> h = two_product(t.hi, inner.hi);
    const T h_lo = h.lo + t.hi * inner_lo + t.lo * inner.hi;

    // ln(1 + t/d), with u = t/d as hi + lo.
    const T d = zero.offset;
    const T u = t.hi / d;
    const pair<T> ud = two_product(u, d);
    const T u_lo = (((t.hi - ud.hi) - ud.lo) + t.lo - u * zero.offset_lo) / d;
    pair<T> l;
    if (u < T(-0.5)) {
        // Toward the pole 1 + t/d is (z - p)/d, with z - p exact; the result
        // is at least ln 2 there and needs no pair.
        l = {log_of((z - static_cast<T>(zero.pole)) / d), T(0)};
    } else if (u > T(0.5)) {
        l = {log1p_approximation(u), u_lo / (1 + u)};
    } else {
        const pair<T> lu = log1p_small_pair(u, log1p_ratio(u));
        l = {lu.hi, lu.lo + u_lo / (1 + u)};
    }
    const pair<T> r = two_sum(h.hi, -l.hi);
    result = r.hi + (r.lo + (h_lo - l.lo));
    return true;
}

// ln |Gamma(z)|. The sign of Gamma(z) is known along the way (negative for
// z in (-2k - 1, -2k)) but no caller asks for it.
template <class T>
T lgamma_core(T z) noexcept {
    using k = limits<T>;
    T result;
    if (z <= -k::root_epsilon) {
        if (floor_of(z) == z) return pole_error<T>();
        if (z < -2 && lgamma_near_zero(z, result)) return result;
        if (z > -24) return lgamma_reflection_near_zeros(z);
        T t = reflection_sine(z);
        if (t < 0) t = -t;
        result = log_of(k::pi) - lgamma_core(-z) - log_of(t);
    } else if (z < k::root_epsilon) {
        if (z == 0) return pole_error<T>();
        if (std::fabs(z) < k::reciprocal_max_value) {
            result = -log_of(std::fabs(z));
        } else {
            result = log_of(std::fabs(1 / z - k::euler_gamma));
        }
    } else if (z < 15) {
        result = lgamma_small(z, z - 1, z - 2);
    } else if (z < 100) {
        result = log_of(gamma_core<T, false>(z));
    } else {
        // Stirling-like form with the Lanczos sum as the correction; ln h takes
        // the rounding error of h to first order. Once the main term exceeds
        // 20/eps the correction, at most a few units, is below the result's last
        // bit and is skipped.
        const pair<T> h = lanczos_base(z);
        result = (log_of(h.hi) + h.lo / h.hi - 1) * (z - T(0.5));
        if (result * k::epsilon < 20) result += log_of(lanczos_sum_exp_g_scaled(z));
    }
    return result;
}

}  // namespace tarvik::math::detail

#endif
