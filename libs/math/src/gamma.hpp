// Gamma and ln |Gamma| in double or long double, before the exported result
// check.
//
// Both rest on a Lanczos approximation (13 terms in double, 15 in long
// double), the factorial table for integers, the reflection formula below
// zero, Stirling's series for ln Gamma from 8 on, and (ln Gamma on
// [sqrt(eps), 8)) three rational approximations
// around the zeros at 1 and 2. The widths share the algorithm; each has its
// own coefficients and limits.
#ifndef TARVIK_MATH_SRC_GAMMA_HPP
#define TARVIK_MATH_SRC_GAMMA_HPP

#include <cmath>
#include <cstdint>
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
    T d, s;
    if (a < T(0x1p31)) {
        // The common case: the integer part and its parity from one
        // conversion.
        const std::int32_t n = static_cast<std::int32_t>(a);
        d = a - static_cast<T>(n);  // exact
        s = 1;
        if (n & 1) {
            d = 1 - d;  // exact: a >= 1, so d is a multiple of 2^-52 (2^-63)
            s = -1;
        }
    } else {
        const T f = floor_of(a);
        if (floor_of(f / 2) * 2 != f) {  // parity of the whole value, not of a 32-bit cut
            d = f + 1 - a;
            s = -1;
        } else {
            d = a - f;
            s = 1;
        }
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

// x0 x1 ... as hi + lo, each step's rounding error kept: the logarithm of a
// product of n factors then costs one call instead of n.
template <class T>
struct running_product {
    T hi = 1, lo = 0;
    void times(T x) noexcept {
        const pair<T> p = two_product(hi, x);
        lo = p.lo + lo * x;
        hi = p.hi;
    }
    T log() const noexcept { return log_of(hi) + lo / hi; }
};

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
        // Shift up into (0, 1): Gamma(z) = Gamma(z + n) / (z (z + 1) ... (z + n - 1)),
        // each z + k exact; the product in twice the precision and one
        // division, where a division per step would add up to n roundings.
        running_product<T> prod;
        while (z < 0) {
            prod.times(z);
            z += 1;
        }
        result = 1 / prod.hi;
        result -= result * (prod.lo / prod.hi);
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

// ln Gamma(z) for z in [1, 2] from the two rational approximations, with
// zm1 = z - 1 and zm2 = z - 2 exact: the zeros at 1 and 2 come out exact. The
// prefix multiplies the numerator before the division by the denominator.
template <class T>
T lgamma_1_2(T z, T zm1, T zm2) noexcept {
    using c = gamma_coefficients<T>;
    constexpr T y_1_15 = 0.52815341949462890625;   // [1, 1.5], t = z - 1
    constexpr T y_15_2 = 0.452017307281494140625;  // (1.5, 2), t = 2 - z
    if (z <= T(1.5)) {
        const T p = zm1 * zm2;
        return p * y_1_15 + p * evaluate_polynomial(c::p_1_15, zm1) / evaluate_polynomial(c::q_1_15, zm1);
    }
    const T p = zm2 * zm1;
    return p * y_15_2 + p * evaluate_polynomial(c::p_15_2, -zm2) / evaluate_polynomial(c::q_15_2, -zm2);
}

// ln |Gamma(z)| for sqrt(eps) <= z < 8, with zm1 = z - 1 and zm2 = z - 2
// formed once by the caller so that the zeros at 1 and 2 are exact.
template <class T>
T lgamma_small(T z, T zm1, T zm2) noexcept {
    using c = gamma_coefficients<T>;
    constexpr T y_2_3 = 0.158963680267333984375;  // [2, 3), t = z - 2
    if (z < limits<T>::epsilon) return -log_of(z);
    if (zm1 == 0 || zm2 == 0) return 0;
    if (z > 2) {
        // ln Gamma(z) = ln((z - 1)(z - 2) ... (z - n)) + ln Gamma(z - n): the
        // product is held to twice the precision (at most 5 factors below 8),
        // so its one logarithm rounds about as often as the sum of n.
        T r = 0;
        if (z >= 3) {
            running_product<T> prod;
            while (z >= 3) {
                z -= 1;
                prod.times(z);
            }
            r = prod.log();
        }
        zm2 = z - 2;
        const T p = zm2 * (z + 1);
        const T rat = evaluate_polynomial(c::p_2_3, zm2) / evaluate_polynomial(c::q_2_3, zm2);
        return r + (p * y_2_3 + p * rat);
    }
    if (z < 1) return lgamma_1_2(z + 1, z, zm1) - log_of(z);  // ln Gamma(z + 1) - ln z
    return lgamma_1_2(z, zm1, zm2);
}

// ln |Gamma(z)| for -2 < z <= -sqrt(eps), off the pole at -1: shifted into
// [1, 2] by |Gamma(z)| = Gamma(z + n) / |z (z + 1) ... (z + n - 1)|. The
// differences z + k that the approximation and the product need are exact
// (or carried as pairs), and |Gamma| stays above 2 here, so the result has
// no zero to lose its digits to.
template <class T>
T lgamma_minus_2_0(T z) noexcept {
    running_product<T> prod;
    T base;
    if (z < -1) {
        // z + 1 and z + 2 are exact on [-2, -1].
        const T zp1 = z + 1, zp2 = z + 2;
        prod.times(-z);
        prod.times(-zp1);
        prod.times(zp2);
        base = lgamma_1_2(zp2 + 1, zp2, zp1);
    } else {
        // z + 1 as hi + lo: the product takes both.
        const pair<T> zp1 = fast_two_sum(T(1), z);
        const pair<T> head = two_product(-z, zp1.hi);
        prod.hi = head.hi;
        prod.lo = head.lo - z * zp1.lo;
        base = lgamma_1_2(zp1.hi + 1, zp1.hi, z);
    }
    return base - prod.log();
}

// ln |Gamma(z)| for -24 < z < -2, off the poles, where the function
// has its zeros: the reflection pi / |Gamma(w) w sin(pi w)| (w = -z) formed as
// one quotient v whose logarithm is taken once. Near a zero v is close to 1,
// and the logarithm's absolute error is v's relative error: pi w, the sine,
// the products and the quotient by pi are carried as hi + lo, so that what
// remains is Gamma(w)'s own error. Right at the zeros that error is still
// far above the result: there lgamma_by_expansion takes over.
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
    const auto log_quotient = [&](T g) {
        const pair<T> gt = two_product(g, ws.hi);  // Gamma(w) w sin(pi d)
        const T gt_lo = gt.lo + g * ws_lo;
        const T q = gt.hi / k::pi;  // ... / pi
        const pair<T> qp = two_product(q, k::pi);
        const T q_lo = (((gt.hi - qp.hi) - qp.lo) + gt_lo - q * k::pi_tail) / k::pi;
        return -(log_of(q) + q_lo / q);
    };
    // Gamma(w) from plain sums is off by a few units in its last place,
    // which the result takes as an absolute error: below a fraction of its
    // last bit once |result| >= 8. Closer to zero the sums are carried in
    // twice the precision.
    const T rough = log_quotient(gamma_core<T, false>(w));
    if (std::fabs(rough) >= 8) return rough;
    return log_quotient(gamma_core(w));
}

template <class T>
constexpr const auto& lgamma_expansions() noexcept {
    if constexpr (std::is_same_v<T, long double>) {
        return lgamma_zeros::expansions_l;
    } else {
        return lgamma_zeros::expansions_d;
    }
}

// The pole below the lowest zero that has an expansion: below it the search
// finds none.
template <class T>
constexpr int lowest_expansion_pole() noexcept {
    int lowest = 0;
    for (const auto& e : lgamma_expansions<T>()) {
        const int below = e.side < 0 ? e.pole - 1 : e.pole;
        if (below < lowest) lowest = below;
    }
    return lowest;
}

// ln(a / (d + d_lo)) for a/d > 0 as hi + lo: the quotient with its
// remainder, and its logarithm as k ln 2 + ln(1 + f) with m = 1 + f in
// [0.75, 1.5), f exact and ln(1 + f) as a pair.
template <class T>
pair<T> log_of_ratio(T a, T d, T d_lo) noexcept {
    using k = limits<T>;
    const T q = a / d;
    const pair<T> qd = two_product(q, d);
    const T q_lo = (((a - qd.hi) - qd.lo) - q * d_lo) / d;
    int e = 0;
    T m = std::frexp(q, &e);  // [0.5, 1)
    if (m < T(0.75)) {
        m *= 2;
        e -= 1;
    }
    const T f = m - 1;  // exact
    const pair<T> lf = log1p_small_pair(f, log1p_ratio(f));
    const T scale = static_cast<T>(e);
    const pair<T> l2 = two_product(scale, k::ln_two);
    const pair<T> sum = two_sum(l2.hi, lf.hi);
    return fast_two_sum(sum.hi, sum.lo + l2.lo + scale * k::ln_two_tail + lf.lo + q_lo / q);
}

// ln |Gamma(z)| near its zeros below -2 and just below the pole at -2 (above
// it, on (-2, 0), the shift into [1, 2] answers first), as an expansion
// around the nearest zero or that pole (lgamma_zeros.hpp): with
// p the pole next to the center c, t = z - c, A + H(t) - ln|(z - p)/D|,
// where H is the series of the part without the pole. Elsewhere the
// quotient form's absolute error of a few units of 1 is small beside the
// result; near a zero the result goes to zero with t. The terms cancel in
// part, so t, the logarithm and the leading term of H are carried as
// hi + lo up to one final rounding. False when no expansion reaches z.
template <class T>
bool lgamma_by_expansion(T z, T& result) noexcept {
    const T below = floor_of(z);
    const lgamma_zeros::expansion<T>* nearest = nullptr;
    pair<T> t{0, 0};
    for (const auto& e : lgamma_expansions<T>()) {
        // A zero's expansion serves the side of its pole it lies on: the
        // interval between the poles on either side of z.
        if (e.side > 0 && e.pole != below) continue;
        if (e.side < 0 && e.pole != below + 1) continue;
        // z - c is exact (they are within a factor 2 of each other), and so
        // is the pair with c's tail.
        const pair<T> tz = two_sum(z - e.center, -e.center_lo);
        if (std::fabs(tz.hi) <= e.reach && (nearest == nullptr || std::fabs(tz.hi) < std::fabs(t.hi))) {
            nearest = &e;
            t = tz;
        }
    }
    if (nearest == nullptr) return false;
    const lgamma_zeros::expansion<T>& e = *nearest;
    const T* b = e.coefficients;

    // H(t) = t (b_1 + t s), s by Horner from b_2 on; the last two steps in
    // pairs.
    T s = 0;
    for (int k = e.count; k-- > 1;) s = s * t.hi + b[k];
    const pair<T> ts = two_product(t.hi, s);
    const pair<T> inner = two_sum(b[0], ts.hi);
    const T inner_lo = inner.lo + ts.lo + e.first_lo + t.lo * s;
    const pair<T> h = two_product(t.hi, inner.hi);
    const T h_lo = h.lo + t.hi * inner_lo + t.lo * inner.hi;

    // ln|(z - p)/D|, z - p exact. At a zero that is ln(1 + u) with u = t/D,
    // which near the zero comes as a pair from log1p's own terms.
    const T d = e.offset;
    const T u = t.hi / d;
    pair<T> l;
    if (e.side == 0 || std::fabs(u) > T(0.5)) {
        // |D| = |d + d_lo|: the tail changes sign with d.
        l = log_of_ratio(std::fabs(z - static_cast<T>(e.pole)), std::fabs(d),
                         d < 0 ? -e.offset_lo : e.offset_lo);
    } else {
        const pair<T> ud = two_product(u, d);
        const T u_lo = (((t.hi - ud.hi) - ud.lo) + t.lo - u * e.offset_lo) / d;
        const pair<T> lu = log1p_small_pair(u, log1p_ratio(u));
        l = {lu.hi, lu.lo + u_lo / (1 + u)};
    }
    const pair<T> r1 = two_sum(h.hi, -l.hi);
    const pair<T> r2 = two_sum(e.constant, r1.hi);
    result = r2.hi + (r2.lo + (r1.lo + (h_lo - l.lo) + e.constant_lo));
    return true;
}

// The coefficients B_2k / (2k (2k - 1)) of Stirling's series, as many as
// each width needs at z = 8.
template <class T>
struct stirling_coefficients;
template <>
struct stirling_coefficients<double> {
    static constexpr double c[10] = {1.0 / 12,         -1.0 / 360,        1.0 / 1260, -1.0 / 1680,
                                     1.0 / 1188,       -691.0 / 360360,   1.0 / 156,  -3617.0 / 122400,
                                     43867.0 / 244188, -174611.0 / 125400};
    static constexpr int beyond_64 = 3;  // terms that reach below the last bit from 64 on
};
template <>
struct stirling_coefficients<long double> {
    static constexpr long double c[13] = {1.0L / 12,           -1.0L / 360,       1.0L / 1260,
                                          -1.0L / 1680,        1.0L / 1188,       -691.0L / 360360,
                                          1.0L / 156,          -3617.0L / 122400, 43867.0L / 244188,
                                          -174611.0L / 125400, 854513.0L / 63756, -236364091.0L / 1506960,
                                          8553103.0L / 3900};
    static constexpr int beyond_64 = 4;
};

// The first M coefficients of c by Horner's rule.
template <int M, class T, std::size_t N>
T leading_terms(const T (&c)[N], T x) noexcept {
    static_assert(M >= 1 && M <= static_cast<int>(N));
    T sum = c[M - 1];
    for (int i = M - 1; i-- > 0;) sum = sum * x + c[i];
    return sum;
}

// Stirling's series for z >= 8: ln Gamma(z) = (z - 0.5)(ln z - 1) +
// (ln(2 pi) - 1)/2 + sum B_2k / (2k (2k - 1) z^(2k - 1)). At 8 the first
// term left out (the 11th in double, the 14th in long double) is below a
// tenth of the result's last bit, and the terms fall faster beyond, so that
// from 64 on three (four) terms do; ln z - 1 is exact up to z = e^4.
template <class T>
T lgamma_stirling(T z) noexcept {
    using s = stirling_coefficients<T>;
    constexpr T half_log_two_pi_minus_half = T(0.41893853320467274178032973640561763986L);
    const T w = 1 / z;
    T series;
    if (z > T(1e6)) {
        // The second term is below 1e-30 of the first, and w^2 would turn
        // subnormal (and slow) further out.
        series = w / 12;
    } else if (z >= 64) {
        series = w * leading_terms<s::beyond_64>(s::c, w * w);
    } else {
        series = w * evaluate_polynomial(s::c, w * w);
    }
    const T rest = half_log_two_pi_minus_half + series;
    if (z > T(1e6)) return (z - T(0.5)) * (log_of(z) - 1) + rest;
    // The main product kept exact: only ln z and the last sum round.
    const pair<T> main = two_product(z - T(0.5), log_of(z) - 1);
    return main.hi + (main.lo + rest);
}

// ln |Gamma(z)|. The sign of Gamma(z) is known along the way (negative for
// z in (-2k - 1, -2k)) but no caller asks for it.
template <class T>
T lgamma_core(T z) noexcept {
    using k = limits<T>;
    T result;
    if (z <= -k::root_epsilon) {
        if (floor_of(z) == z) return pole_error<T>();
        if (z > -2) return lgamma_minus_2_0(z);
        if (z > lowest_expansion_pole<T>() && lgamma_by_expansion(z, result)) return result;
        if (z > -24) return lgamma_reflection_near_zeros(z);
        // ln(pi / |z sin(pi z)|) - ln Gamma(-z): far from the zeros, where the
        // result is large and one logarithm of the quotient is enough.
        const T t = std::fabs(reflection_sine(z));
        result = log_of(k::pi / t) - lgamma_core(-z);
    } else if (z < k::root_epsilon) {
        if (z == 0) return pole_error<T>();
        if (std::fabs(z) < k::reciprocal_max_value) {
            result = -log_of(std::fabs(z));
        } else {
            result = log_of(std::fabs(1 / z - k::euler_gamma));
        }
    } else if (z < 8) {
        result = lgamma_small(z, z - 1, z - 2);
    } else {
        result = lgamma_stirling(z);
    }
    return result;
}

}  // namespace tarvik::math::detail

#endif
