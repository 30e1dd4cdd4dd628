// round, trunc, lround, llround and the truncation to int, for every width.
// Each works in its own type: the float forms in float (the integer part
// taken on the exactly widened value), the long double forms on the whole
// 80-bit value with the long double limits.
#ifndef TARVIK_MATH_SRC_ROUNDING_HPP
#define TARVIK_MATH_SRC_ROUNDING_HPP

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "error_policy.hpp"
#include "float_bits.hpp"

namespace tarvik::math::detail {

// The integer part of a float or double, without a library call and without
// a branch: clear the fraction bits below the binary point.
//
//   bits to clear n = 52 - (biased exponent - 1023) (float: 23 - (e - 127))
//   n <= 0:  |x| >= 2^52 (2^23), infinities and NaNs: x unchanged
//   n > 52:  |x| < 1: everything but the sign goes (n = 63, float 31): +-0
// The result equals floor(x) for x >= 0 and ceil(x) below, signed zero
// included.
template <class T>
T truncate_bits(T x) noexcept {
    static_assert(std::is_same_v<T, double> || std::is_same_v<T, float>);
    using U = std::conditional_t<std::is_same_v<T, double>, std::uint64_t, std::uint32_t>;
    constexpr int fraction_bits = std::numeric_limits<T>::digits - 1;        // 52 or 23
    constexpr int exponent_bias = std::numeric_limits<T>::max_exponent - 1;  // 1023 or 127
    constexpr int most = static_cast<int>(sizeof(U) * 8) - 1;                // all but the sign bit
    U u;
    std::memcpy(&u, &x, sizeof u);
    const int exponent = static_cast<int>((u >> fraction_bits) & ((U{1} << (most - fraction_bits)) - 1));
    // Clamped with integer arithmetic: these are data-dependent choices that a
    // branch would mispredict half of the time on mixed input.
    int n = fraction_bits + exponent_bias - exponent;
    n &= ~(n >> 31);                                         // n < 0 -> 0
    n += (most - n) & -static_cast<int>(n > fraction_bits);  // below 1: the exponent goes too
    u &= ~((U{1} << n) - 1);
    T r;
    std::memcpy(&r, &u, sizeof r);
    return r;
}

inline double truncate_double(double x) noexcept { return truncate_bits(x); }

inline double floor_of(double x) noexcept {
    const double t = truncate_double(x);
    return t > x ? t - 1 : t;
}
inline double ceil_of(double x) noexcept {
    const double t = truncate_double(x);
    return t < x ? t + 1 : t;
}
inline long double floor_of(long double x) noexcept { return std::floor(x); }
inline long double ceil_of(long double x) noexcept { return std::ceil(x); }

// The type in which round compares its fraction with one half: the float
// steps form the difference in float and compare it in double.
template <class T>
struct comparison {
    using type = T;
};
template <>
struct comparison<float> {
    using type = double;
};

// Toward zero; -0 stays -0. Infinity or NaN is a rounding error.
template <class T>
T trunc_checked(T x) noexcept {
    if (!is_finite_bits(x)) return rounding_error<T>(x);
    if constexpr (std::is_same_v<T, long double>) {
        return x >= 0 ? floor_of(x) : ceil_of(x);
    } else {
        // floor for x >= 0 and ceil below are the integer conversion itself.
        return truncate_bits(x);
    }
}

// Half away from zero; anything in (-0.5, 0.5) gives +0.
//
// Above 0.5, round is ceil(x), less 1 when ceil(x) - x > 0.5; below -0.5,
// floor(x), plus 1 when x - floor(x) > 0.5. Both differences are exact
// (the operands are within a factor of two), so for float and double the
// same results come from the truncation t and the exact fraction x - t,
// without a branch on the sign.
template <class T>
T round_checked(T x) noexcept {
    using C = typename comparison<T>::type;
    if (!is_finite_bits(x)) return rounding_error<T>(x);
    if constexpr (!std::is_same_v<T, long double>) {
        const T t = truncate_bits(x);
        const T away = static_cast<T>(static_cast<C>(std::fabs(x - t)) >= C(0.5));  // 0 or 1
        const T r = t + std::copysign(away, x);
        return std::fabs(x) < T(0.5) ? T(0) : r;  // (-0.5, 0.5) gives +0, never -0
    } else {
        if (-0.5 < x && x < 0.5) return T(0);
        if (x > 0) {
            const T c = ceil_of(x);
            const T diff = c - x;
            return static_cast<C>(diff) > C(0.5) ? c - 1 : c;
        }
        const T f = floor_of(x);
        const T diff = x - f;
        return static_cast<C>(diff) > C(0.5) ? f + 1 : f;
    }
}

// round to an integer type I. Out of range (NaN and infinities included,
// after round's own report) is a rounding error with I's maximum or minimum.
template <class I, class T>
I round_to_integer(T x) noexcept {
    const T r = round_checked(x);
    // 2^(N-1) for an N-bit signed I, exact in every floating type.
    constexpr T limit = [] {
        T p = 1;
        for (int i = 0; i < std::numeric_limits<I>::digits; ++i) p *= 2;
        return p;
    }();
    if (r >= limit || r < -limit) return integer_rounding_error<I>(x);
    return static_cast<I>(r);
}

// trunc to a 32-bit int, for the factorial lookup of the gamma function.
inline std::int32_t trunc_to_int(double x) noexcept {
    const double r = trunc_checked(x);
    if (r > 2147483647.0 || r < -2147483648.0) return integer_rounding_error<std::int32_t>(x);
    return static_cast<std::int32_t>(r);
}

}  // namespace tarvik::math::detail

#endif
