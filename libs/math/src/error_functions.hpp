// erf and erfc in double or long double: one core that switches between
// approximating erf and approximating erfc, so that its result is never the
// difference of two nearly equal numbers. Both widths share the intervals,
// the offsets Y and the order of operations; each has its own fitted
// coefficients and its own limits.
#ifndef TARVIK_MATH_SRC_ERROR_FUNCTIONS_HPP
#define TARVIK_MATH_SRC_ERROR_FUNCTIONS_HPP

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "constants.hpp"
#include "exact_arithmetic.hpp"
#include "fitted_coefficients.hpp"
#include "fitted_coefficients_long_double.hpp"
#include "float_bits.hpp"
#include "polynomial.hpp"
#include "runtime_functions.hpp"

namespace tarvik::math::detail {

// Each interval approximates Y + P(t)/Q(t); Y holds the bulk in 24 bits.
inline constexpr double erf_small_y = 1.044948577880859375;      // [tiny limit, 0.75), t = z^2
inline constexpr double erfc_y_05_15 = 0.405935764312744140625;  // [0.5, 1.5), t = z - 0.5
inline constexpr double erfc_y_15_25 = 0.50672817230224609375;   // [1.5, 2.5), t = z - 1.5
inline constexpr double erfc_y_25_45 = 0.5405750274658203125;    // [2.5, 4.5), t = z - 3.5
inline constexpr double erfc_y_45_up = 0.5579090118408203125;    // [4.5, limit), t = 1/z

template <class T>
struct erf_coefficients;

template <>
struct erf_coefficients<double> {
    // 2/sqrt(pi) - 1, for tiny arguments: below the limit the next term of
    // erf, 2/sqrt(pi) z^3/3, is under 2^-68 of the result.
    static constexpr double tiny_limit = 1e-10;
    static constexpr double tiny_factor_minus_one = 0.12837916709551257;
    // Beyond these erf is 1 and erfc 0: erfc(5.921587195794507) is 2^-54,
    // half the spacing of the doubles below 1, so from there on 1 - erfc
    // rounds to 1. erfc(28) is below the smallest subnormal double.
    static constexpr double erf_upper_limit = 5.921587195794507;
    static constexpr double erfc_upper_limit = 28;
    // erf itself is z (Y + P/Q)(z^2) up to 0.75 (erfc from 0.5, where 1 - erf
    // would cancel): no exponential, and no rounding of e^(-z^2) weighing
    // on erf, where erfc is still large. (The fit reaches 0.85; above 0.75
    // the rounding of the larger P/Q outweighs that of the erfc form.)
    static constexpr double erf_direct_limit = 0.75;
    static constexpr const auto& p_0_05 = fitted::erf_0_085_p;
    static constexpr const auto& q_0_05 = fitted::erf_0_085_q;
    static constexpr const auto& p_05_15 = fitted::erfc_05_15_p;
    static constexpr const auto& q_05_15 = fitted::erfc_05_15_q;
    static constexpr const auto& p_15_25 = fitted::erfc_15_25_p;
    static constexpr const auto& q_15_25 = fitted::erfc_15_25_q;
    static constexpr const auto& p_25_45 = fitted::erfc_25_45_p;
    static constexpr const auto& q_25_45 = fitted::erfc_25_45_q;
    static constexpr const auto& p_45_up = fitted::erfc_45_up_p;
    static constexpr const auto& q_45_up = fitted::erfc_45_up_q;
};

template <>
struct erf_coefficients<long double> {
    // 2/sqrt(pi) = 1 + 1/8 + the correction, for tiny arguments: below the
    // limit the next term of erf is under 2^-80 of the result.
    static constexpr long double tiny_limit = 0x1p-40L;
    static constexpr long double tiny_correction = 0.00337916709551257389615890312154517169L;
    static constexpr long double two_over_sqrt_pi = 1.12837916709551257389615890312154517169L;
    // erfc(6.625) is below 2^-66: 1 - erfc rounds to 1. erfc(107) is below
    // half the smallest subnormal long double.
    static constexpr long double erf_upper_limit = 6.625L;
    static constexpr long double erfc_upper_limit = 107;
    // As in double, erf itself is z (Y + P/Q)(z^2) up to 0.75.
    static constexpr long double erf_direct_limit = 0.75L;
    static constexpr const auto& p_0_05 = fitted_long_double::erf_0_075_p;
    static constexpr const auto& q_0_05 = fitted_long_double::erf_0_075_q;
    static constexpr const auto& p_05_15 = fitted_long_double::erfc_05_15_p;
    static constexpr const auto& q_05_15 = fitted_long_double::erfc_05_15_q;
    static constexpr const auto& p_15_25 = fitted_long_double::erfc_15_25_p;
    static constexpr const auto& q_15_25 = fitted_long_double::erfc_15_25_q;
    static constexpr const auto& p_25_45 = fitted_long_double::erfc_25_45_p;
    static constexpr const auto& q_25_45 = fitted_long_double::erfc_25_45_q;
    static constexpr const auto& p_45_up = fitted_long_double::erfc_45_up_p;
    static constexpr const auto& q_45_up = fitted_long_double::erfc_45_up_q;
};

// e^(-z^2) / z times the correction c = c_hi + c_lo, for z >= 0.5, rounded
// as few times as possible:
//  - z is split into a head of half its significant bits and an exact tail,
//    and err, the amount by which z*z misses the true square, is kept out
//    of the exponent: e^(-z^2) = e^(-sq) e^(-err), where e^(-err) is within
//    a few units of the last place of 1 and is applied as 1 - err (its next
//    term, err^2/2, is far below the last place for every z passed here);
//  - the quotient c/z keeps its remainder (so c times 1/z serves);
//  - the product with e^(-sq) rounds last; when `as_pair` asks for it, it is
//    returned as hi + lo, so that erf, formed as 1 - erfc, also rounds once.
template <class T>
[[gnu::always_inline]] inline pair<T> exp_minus_square_over(T z, T c_hi, T c_lo, bool as_pair) noexcept {
    const pair<T> zs = split(z);
    const T sq = z * z;
    const T err = ((zs.hi * zs.hi - sq) + 2 * zs.hi * zs.lo) + zs.lo * zs.lo;
    const T inv = 1 / z;  // one division; the remainder below makes q exact to hi + lo
    const T q = c_hi * inv;
    const pair<T> qz = two_product(q, z);
    const T q_lo = ((c_hi - qz.hi) - qz.lo + c_lo) * inv;
    // e^(-z^2) underflows inside exp for large z, which would report it
    // through errno; the result check decides what the caller hears. Below
    // the underflow (e^-700 and, in long double, e^-11000 are far above the
    // width's smallest normal value) errno is left alone without a look.
    constexpr T quiet_limit = std::is_same_v<T, double> ? T(700) : T(11000);
    T e;
    if (sq < quiet_limit) {
        e = exp_of(-sq);
    } else {
        const int saved = errno;
        e = exp_of(-sq);
        errno = saved;
    }
    if (!as_pair) return {e * q + e * (q_lo - q * err), T(0)};
    const pair<T> eq = two_product(e, q);
    return {eq.hi, eq.lo + e * (q_lo - q * err)};
}

// erf(z) for |z| below the width's direct limit (at least 0.5), either
// sign: both forms are odd in z, and erf(-0) is +0. Inlined: for half of the
// typical arguments this is all the work. `Rough` is for long double erfc
// below 0.5, 1 - erf: for tiny z 2/sqrt(pi) z is then far below the last
// place of 1 and needs no careful product.
template <class T, bool Rough = false>
[[gnu::always_inline]] inline T erf_direct(T z) noexcept {
    using c = erf_coefficients<T>;
    const T a = std::fabs(z);
    if (a < c::tiny_limit) {
        if constexpr (Rough) return z * c::two_over_sqrt_pi;
        if (z == 0) return 0;
        // 2/sqrt(pi) z. Double forms it as z + (2/sqrt(pi) - 1) z: z itself is
        // exact and the second product is an eighth of the result, so only
        // the sum rounds noticeably (z 1.125 would round as well). Long
        // double adds z/8 to z exactly as hi + lo and the small rest of the
        // factor to lo, rounding once.
        if (a < limits<T>::min_normal * 8) {
            // Near and below the smallest normal value the products would each
            // round to a subnormal: scale up, and round once on the way back.
            constexpr T up = std::numeric_limits<T>::digits == 64 ? T(0x1p64L) : T(0x1p53);
            const T zu = z * up;
            if constexpr (std::is_same_v<T, double>) {
                return (zu + zu * c::tiny_factor_minus_one) / up;
            } else {
                const pair<T> s = fast_two_sum(zu, zu * T(0.125));
                return (s.hi + (s.lo + zu * c::tiny_correction)) / up;
            }
        }
        if constexpr (std::is_same_v<T, double>) {
            return z + z * c::tiny_factor_minus_one;
        } else {
            const pair<T> s = fast_two_sum(z, z * T(0.125));
            return s.hi + (s.lo + z * c::tiny_correction);
        }
    }
    // z (Y + P/Q) with the sum kept as hi + lo (Y carries the bulk), and the
    // product with z too, so that the result rounds once.
    const pair<T> y = offset_rational_pair(T(erf_small_y), c::p_0_05, c::q_0_05, z * z);
    const pair<T> p = two_product(z, y.hi);
    return p.hi + (p.lo + z * y.lo);
}

// Y + P/Q of the erfc interval that holds z, 0.5 <= z < the erfc limit, as
// hi + lo: erfc(z) = (Y + P/Q) e^(-z^2) / z.
template <class T>
[[gnu::always_inline]] inline pair<T> erfc_correction(T z) noexcept {
    using c = erf_coefficients<T>;
    if (z < T(1.5)) return offset_rational_pair(T(erfc_y_05_15), c::p_05_15, c::q_05_15, z - T(0.5));
    if (z < T(2.5)) return offset_rational_pair(T(erfc_y_15_25), c::p_15_25, c::q_15_25, z - T(1.5));
    if (z < T(4.5)) return offset_rational_pair(T(erfc_y_25_45), c::p_25_45, c::q_25_45, z - T(3.5));
    return offset_rational_pair(T(erfc_y_45_up), c::p_45_up, c::q_45_up, 1 / z);
}

// The core for z >= 0 (or -0): erf(z), or erfc(z) when `complement`.
template <class T>
T erf_core_nonnegative(T z, bool complement) noexcept {
    using c = erf_coefficients<T>;
    T r;
    if (z < T(0.5)) {  // r approximates erf(z)
        r = erf_direct(z);
    } else if (z < (complement ? c::erfc_upper_limit : c::erf_upper_limit)) {
        complement = !complement;  // r approximates erfc(z)
        const pair<T> corr = erfc_correction(z);
        if (complement && z >= T(1.5)) {
            // erf = 1 - erfc with erfc below 0.034: erfc's own rounding and the
            // rounding of z^2 inside the exponent stay far below erf's last
            // place (relative 2^-48 of erfc is 2^-53 of 0.034), so erfc is
            // formed plainly here.
            return 1 - corr.hi * (exp_of(-z * z) / z);
        }
        const pair<T> rc = exp_minus_square_over(z, corr.hi, corr.lo, complement);
        if (complement) {  // erf = 1 - erfc, rounded once
            const pair<T> d = fast_two_sum(T(1), -rc.hi);
            return d.hi + (d.lo - rc.lo);
        }
        return rc.hi + rc.lo;
    } else {
        r = 0;
        complement = !complement;
    }
    return complement ? 1 - r : r;
}

// Inlined into each entry point: the common short paths then run without a
// further call.
template <class T>
[[gnu::always_inline]] inline T erf_core(T z, bool complement) noexcept {
    if (z != z) {  // NaN
        errno = ERANGE;
        return z;
    }
    if (!complement) {
        const T a = std::fabs(z);
        if (a < erf_coefficients<T>::erf_direct_limit) return erf_direct(z);
        if (a >= erf_coefficients<T>::erf_upper_limit) return z < 0 ? T(-1) : T(1);
        // erf is odd. The sign goes on without a branch, which a random sign
        // would mispredict half the time.
        const T r = erf_core_nonnegative(std::fabs(z), false);
        if constexpr (std::is_same_v<T, double>) {
            std::uint64_t bits;
            std::memcpy(&bits, &r, sizeof bits);
            bits ^= static_cast<std::uint64_t>(z < 0) << 63;
            T signed_r;
            std::memcpy(&signed_r, &bits, sizeof signed_r);
            return signed_r;
        } else {
            return z < 0 ? -r : r;
        }
    }
    // erfc = 1 - erf below 0.5 on either side (1 + erf(-z) for negative z is
    // the same value: the form is odd).
    if (std::fabs(z) < T(0.5)) return 1 - erf_direct<T, std::is_same_v<T, long double>>(z);
    if (z < 0) {
        if (z <= T(-1.5) && z > T(-26)) {
            // 2 - erfc(-z) with erfc(-z) below 0.034: as for erf, erfc's own
            // rounding stays far below the last place of the result. (From
            // -26 down e^(-z^2) leaves the normal range and the careful path
            // keeps exp's report from the caller.)
            const pair<T> corr = erfc_correction(-z);
            return 2 - corr.hi * (exp_of(-z * z) / -z);
        }
        if (z < T(-0.5)) return 2 - erf_core_nonnegative(-z, true);
        return 1 + erf_core_nonnegative(-z, false);
    }
    return erf_core_nonnegative(z, true);
}

}  // namespace tarvik::math::detail

#endif
