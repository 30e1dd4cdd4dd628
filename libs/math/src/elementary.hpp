// copysign, fmin, fmax, hypot and cbrt.
#ifndef TARVIK_MATH_SRC_ELEMENTARY_HPP
#define TARVIK_MATH_SRC_ELEMENTARY_HPP

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "constants.hpp"
#include "exact_arithmetic.hpp"
#include "error_policy.hpp"
#include "float_bits.hpp"

namespace tarvik::math::detail {

// x with y's sign bit: x with its sign bit inverted when the two differ, a
// pure bit operation (NaNs, zeros and infinities included). For float and
// double it is done on the representation without a branch.
template <class T>
T copy_sign(T x, T y) noexcept {
    if constexpr (std::is_same_v<T, long double>) {
        return sign_bit(x) != sign_bit(y) ? -x : x;  // x87 negation flips only the sign
    } else {
        using U = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;
        constexpr U sign = U{1} << (sizeof(T) * 8 - 1);
        U ux, uy;
        std::memcpy(&ux, &x, sizeof ux);
        std::memcpy(&uy, &y, sizeof uy);
        ux = (ux & ~sign) | (uy & sign);
        T r;
        std::memcpy(&r, &ux, sizeof r);
        return r;
    }
}

// A NaN yields the other argument; equal arguments yield x.
template <class T>
T max_of(T x, T y) noexcept {
    if (is_nan_bits(x)) return y;
    if (is_nan_bits(y)) return x;
    return x < y ? y : x;
}

template <class T>
T min_of(T x, T y) noexcept {
    if (is_nan_bits(x)) return y;
    if (is_nan_bits(y)) return x;
    return x > y ? y : x;
}

// sqrt(x^2 + y^2) as a * sqrt(1 + (b/a)^2) with a >= b, so that no square of
// an argument is ever formed. Only an infinite argument is an error; a
// finite hypotenuse beyond the range comes out as +infinity silently.
//
// The float form works in double: the squares of floats are exact there,
// their sum can neither overflow nor underflow, and the root of the once
// rounded sum is rounded to float once more, so that the result is within
// about half an ulp. The double and long double
// forms carry each step in twice their precision, so that the result is
// rounded once: a and b are scaled by the same power of two (a into
// [0.5, 1)), the quotient keeps its remainder, 1 + (b/a)^2 and its root are
// formed with exact products and a residual correction, and the product by
// a is exact before the final sum.
template <class T>
T hypot_of(T x, T y) noexcept {
    T a = std::fabs(x);
    T b = std::fabs(y);
    constexpr T inf = std::numeric_limits<T>::infinity();
    if (a == inf || b == inf) return overflow_error<T>(false);
    if (b > a) {
        const T t = a;
        a = b;
        b = t;
    }                                                          // with a NaN no swap happens
    if (a * std::numeric_limits<T>::epsilon() >= b) return a;  // b below a's last bit
    if constexpr (std::is_same_v<T, float>) {
        const double ad = a, bd = b;
        return static_cast<float>(std::sqrt(ad * ad + bd * bd));
    } else {
        if (is_nan_bits(a) || is_nan_bits(b)) return a + b;
        int e = 0;
        const T as = std::frexp(a, &e);  // a = as 2^e, as in [0.5, 1)
        const T bs = std::ldexp(b, -e);  // exact: b >= a epsilon stays normal
        const T rat = bs / as;
        const pair<T> ra = two_product(rat, as);
        const T rat_lo = ((bs - ra.hi) - ra.lo) / as;  // b/a = rat + rat_lo
        const pair<T> sq = two_product(rat, rat);
        const pair<T> sum = fast_two_sum(T(1), sq.hi);  // 1 + (b/a)^2 = sum.hi + sum_lo
        const T sum_lo = sum.lo + (sq.lo + 2 * rat * rat_lo);
        const pair<T> root = sqrt_of_pair(sum.hi, sum_lo);
        const pair<T> prod = two_product(as, root.hi);
        const T scaled = prod.hi + (prod.lo + as * root.lo);
        // One rounding, also into the subnormals; an overflow here is silent, as
        // promised, so ldexp's own report is taken back.
        const int saved = errno;
        const T r = std::ldexp(scaled, e);
        errno = saved;
        return r;
    }
}

// Cube root: a polynomial first guess on the mantissa, scaled by the exact
// cube root of the power of two, refined by two Newton steps, the second on
// the exactly formed residual g^3 - x. Near the top of the range, where g^3
// would overflow, Halley's iteration in a form without g^3 instead.
template <class T>
T cbrt_of(T x) noexcept {
    constexpr T inf = std::numeric_limits<T>::infinity();
    if (x == 0 || std::fabs(x) == inf) return x;
    if (is_nan_bits(x)) return domain_error<T>();
    // The sign is taken off and put back on as a bit, without a branch that a
    // random sign would mispredict half the time.
    const bool negative = x < 0;
    x = std::fabs(x);
    // Near the bottom of the range g^3 and the residual's low parts would be
    // subnormal and lose their bits. Work on x * 2^126 and divide the root by
    // 2^42 (exact scalings).
    T unscale = 1;
    if (x < limits<T>::min_normal * T(0x1p126)) {
        x *= T(0x1p126);
        unscale = T(0x1p-42);
    }

    // The guess, good to 2^-19.6, is formed in double for both widths (SSE
    // arithmetic beside the x87 unit's): x = m 2^e with m in [0.5, 1), taken
    // from the bit fields without a call; x is normal here.
    int e = 0;
    double m;
    if constexpr (std::is_same_v<T, double>) {
        std::uint64_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        e = static_cast<int>(bits >> 52) - 1022;
        bits = (bits & 0xfffffffffffffull) | (std::uint64_t{1022} << 52);
        std::memcpy(&m, &bits, sizeof m);
    } else {
        // The 80-bit format: a 15-bit exponent field beside a 64-bit
        // significand with an explicit integer bit; its leading 52 fraction
        // bits are ample for the guess.
        unsigned char bytes[sizeof(long double)];
        std::memcpy(bytes, &x, sizeof bytes);
        std::uint64_t significand;
        std::uint16_t sign_exponent;
        std::memcpy(&significand, bytes, sizeof significand);
        std::memcpy(&sign_exponent, bytes + 8, sizeof sign_exponent);
        e = static_cast<int>(sign_exponent & 0x7fffu) - 16382;
        const std::uint64_t bits = ((significand << 1) >> 12) | (std::uint64_t{1022} << 52);
        std::memcpy(&m, &bits, sizeof m);
    }
    // Minimax guess for cbrt(m) on [0.5, 1), lowest order first.
    constexpr double c0 = 0.37568269008611815, c1 = 1.3304968705558025, c2 = -1.4897101632445036,
                     c3 = 1.2875573098219835, c4 = -0.6398703759826468, c5 = 0.13584489959258636;
    const double m2 = m * m;
    // cbrt(2^e) = 2^(e/3) * 2^((e mod 3)/3), both signed like e; the second
    // factor, rounded to double, stays inside the guess's error.
    static constexpr double cbrt_two_powers[5] = {0.6299605249474366, 0.7937005259840998, 1.0,
                                                  1.2599210498948732, 1.5874010519681996};
    const double guess =
        (((c2 + c4 * m2) * m2 + ((c5 * m2 + c3) * m2 + c1) * m) + c0) * cbrt_two_powers[e % 3 + 2];
    // 2^(e/3) goes into the exponent field directly: |e/3| stays far inside
    // the normal range of either width.
    T g;
    if constexpr (std::is_same_v<T, double>) {
        const std::uint64_t bits = static_cast<std::uint64_t>(e / 3 + 1023) << 52;
        double scale;
        std::memcpy(&scale, &bits, sizeof scale);
        g = guess * scale;  // exact scaling
    } else {
        // The guess's double fields moved into the 80-bit layout with e/3
        // added to the exponent: an exact scaling.
        std::uint64_t bits;
        std::memcpy(&bits, &guess, sizeof bits);
        const std::uint64_t significand = (bits << 11) | (std::uint64_t{1} << 63);
        const auto sign_exponent =
            static_cast<std::uint16_t>(static_cast<int>(bits >> 52) - 1023 + 16383 + e / 3);
        unsigned char bytes[sizeof(long double)] = {};
        std::memcpy(bytes, &significand, sizeof significand);
        std::memcpy(bytes + 8, &sign_exponent, sizeof sign_exponent);
        std::memcpy(&g, bytes, sizeof g);
    }

    // Halley's iteration triples the correct bits: once a step is within the
    // tolerance, the next one is exact to rounding.
    constexpr T tolerance = std::is_same_v<T, long double> ? T(0x1p-22) : T(0x1p-19);
    constexpr int top_exponent = std::numeric_limits<T>::max_exponent - 3;
    if (e < top_exponent) {
        // Two Newton steps g -= (g^3 - x) / (3 g^2) without a division on
        // their path: 1/(3 g^2) is g/(3 x) to within three times
        // g's relative error, and 1/x is formed first, beside the guess. The
        // guess is good to 2^-19.6, the first step leaves 2 e^2 (2^-38), and
        // the second, on the exactly formed residual g^3 - x, leaves the
        // rounding of its own last subtraction. In long double the same two
        // steps leave about 2^-73, far below the last place (2^-63).
        constexpr T third = T(1) / 3;
        const T third_inv_x = (1 / x) * third;
        g -= (g * (g * g) - x) * (g * third_inv_x);
        const pair<T> g2 = two_product(g, g);
        const pair<T> g3 = two_product(g2.hi, g);
        const T residual = ((g3.hi - x) + g3.lo) + g2.lo * g;
        g -= residual * (g * third_inv_x);
    } else {
        T d;
        do {  // near the top of the range g^3 would overflow: avoid forming it
            const T g2 = g * g;
            d = (g2 - x / g) / (x / g2 + 2 * g);
            g -= d;
        } while (g * tolerance < std::fabs(d));
    }
    const T r = g * unscale;
    if constexpr (std::is_same_v<T, double>) {
        std::uint64_t bits;
        std::memcpy(&bits, &r, sizeof bits);
        bits |= static_cast<std::uint64_t>(negative) << 63;
        T signed_r;
        std::memcpy(&signed_r, &bits, sizeof signed_r);
        return signed_r;
    } else {
        return negative ? -r : r;
    }
}

}  // namespace tarvik::math::detail

#endif
