// The library's own long double exponential, logarithm and power, for
// platforms whose C run-time has none accurate enough: e^x and ln x are
// carried in about twice the 64-bit precision before their one final
// rounding, so that x^y = e^(y ln x) keeps its accuracy even where y ln x is
// in the thousands and every unit of its last place is a relative error of
// the result.
//
// They need round-to-nearest x87 arithmetic at 64-bit precision (the
// callers see to the precision control) and -ffp-contract=off. None of them
// reads or writes errno: overflow gives +infinity and underflow 0 silently,
// and the caller's result check decides what is reported. Reentrant; the
// tables are constants.
#ifndef TARVIK_MATH_SRC_EXP_LOG_LONG_DOUBLE_HPP
#define TARVIK_MATH_SRC_EXP_LOG_LONG_DOUBLE_HPP

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "exact_arithmetic.hpp"
#include "exp_log_tables_long_double.hpp"
#include "float_bits.hpp"

namespace tarvik::math::detail::own {

namespace tables = exp_log_tables;
using ld = long double;

// Above this e^x overflows, below the other it is under half the smallest
// subnormal (ln of the largest long double is 11356.52, of the smallest
// subnormal -11399.5).
inline constexpr ld exp_overflow_limit = 11357.0L;
inline constexpr ld exp_underflow_limit = -11400.0L;

// The nearest integer to |x| < 2^62 in round-to-nearest arithmetic: adding
// 1.5 * 2^63 leaves no fraction bits.
inline ld nearest_integer(ld x) noexcept {
    constexpr ld shifter = 0x1.8p63L;
    return (x + shifter) - shifter;
}

// 2^k for a normal k (-16382 to 16383), built from its bits: exponent
// field k + 16383, integer bit set, fraction zero.
inline ld power_of_two(int k) noexcept {
    constexpr int exponent_bias = 16383;
    constexpr std::uint64_t integer_bit = 1ull << 63;
    const auto exponent = static_cast<std::uint16_t>(k + exponent_bias);
    unsigned char bytes[sizeof(ld)] = {};
    std::memcpy(bytes, &integer_bit, sizeof integer_bit);
    std::memcpy(bytes + sizeof integer_bit, &exponent, sizeof exponent);
    ld r;
    std::memcpy(&r, bytes, sizeof r);
    return r;
}

// value * 2^scale with value in [1, 2) (or the pair's sum near it): one
// rounding, also when the result is subnormal; +infinity past the top.
inline ld scale_by_power_of_two(ld value, int scale) noexcept {
    constexpr int min_exponent = std::numeric_limits<ld>::min_exponent - 1;  // -16382
    constexpr int max_exponent = std::numeric_limits<ld>::max_exponent - 1;  // 16383
    if (scale > max_exponent) {  // 2^16384 is not a long double: carry one factor 2
        value *= 2;
        scale -= 1;
    }
    if (scale < min_exponent) {
        // Exact first product (still normal), the only rounding in the second.
        const int first = scale + (std::numeric_limits<ld>::digits + 1);
        if (first < min_exponent) return 0;  // below half the smallest subnormal
        return value * power_of_two(first) * power_of_two(-(std::numeric_limits<ld>::digits + 1));
    }
    return value * power_of_two(scale);
}

// e^(x + tail) as (hi + lo) * 2^scale, hi + lo in about [1, 2) and exact to
// about 2^-78 relative, for |x| below the limits above and |tail| far
// below half an ulp of x... or of 1.
//
// x + tail = n ln2/64 + r with |r| <= ln2/128: r is formed exactly as a pair
// (ln2/64 cut to 44 bits makes n times it exact); e^r = 1 + r + q(r) with
// the Taylor terms through r^9 (the next is below 2^-86); 2^(j/64) from the
// table as hi + lo; 2^(n div 64) left to the caller.
struct scaled_pair {
    pair<ld> value;
    int scale;
};

inline scaled_pair exp_scaled(ld x, ld tail) noexcept {
    const ld n = nearest_integer(x * tables::sixty_four_over_ln2);
    const long whole = static_cast<long>(n);
    const int j = static_cast<int>(whole & 63);
    const int scale = static_cast<int>((whole - j) / 64);
    const ld t = x - n * tables::ln2_over_64_hi;  // exact
    const pair<ld> r = two_sum(t, tail - n * tables::ln2_over_64_lo);
    constexpr ld c2 = 0.5L, c3 = 1.0L / 6, c4 = 1.0L / 24, c5 = 1.0L / 120, c6 = 1.0L / 720, c7 = 1.0L / 5040,
                 c8 = 1.0L / 40320, c9 = 1.0L / 362880;
    const ld rh = r.hi;
    const ld q =
        rh * rh * (c2 + rh * (c3 + rh * (c4 + rh * (c5 + rh * (c6 + rh * (c7 + rh * (c8 + rh * c9)))))));
    const ld small = r.lo + r.lo * rh + q;  // e^r - 1 - r.hi
    const tables::pair_entry& p = tables::exp2_sixty_fourths[j];
    const pair<ld> head = two_product(p.hi, rh);  // exact
    const pair<ld> s = fast_two_sum(p.hi, head.hi);
    const ld lo = s.lo + (head.lo + (p.hi * small + p.lo * (1 + (rh + small))));
    return {fast_two_sum(s.hi, lo), scale};
}

// e^x, to within about half an ulp; subnormal results keep their bits.
inline ld exp(ld x) noexcept {
    if (is_nan_bits(x)) return x + x;
    if (x > exp_overflow_limit) return std::numeric_limits<ld>::infinity();
    if (x < exp_underflow_limit) return 0;
    const scaled_pair e = exp_scaled(x, 0);
    return scale_by_power_of_two(e.value.hi + e.value.lo, e.scale);
}

// e^x - 1 for 1/2 < |x| < 64 ln 2 (about 44), rounded once: the pair of e^x
// is scaled exactly before 1 is taken away.
inline ld exp_minus_one(ld x) noexcept {
    const scaled_pair e = exp_scaled(x, 0);
    const ld factor = power_of_two(e.scale);
    const pair<ld> d = two_sum(e.value.hi * factor, ld(-1));
    return d.hi + (d.lo + e.value.lo * factor);
}

// ln x as hi + lo, exact to about 2^-78 relative, for finite x > 0 (normal
// or subnormal).
//
// x = 2^e m with m in [1, 2); m = c (1 + f) with c = 1 + j/128 the nearest
// table point, so |f| <= 2^-8; ln(1 + f) by its series through f^10 (the
// next term is below 2^-88), f itself as a pair from the exact m - c.
// Where 2 is the nearest point, m/2 is taken against 1 in the next binade
// instead: just below x = 1, e ln 2 + ln 2 would cancel to a tiny ln x and
// leave the 2^-113 error of the split ln 2 far above its last bit.
inline pair<ld> log_pair(ld x) noexcept {
    int e = 0;
    ld m = 2 * std::frexp(x, &e);  // [1, 2)
    e -= 1;
    int j = static_cast<int>(nearest_integer((m - 1) * 128));
    if (j == 128) {  // m in [2 - 2^-8, 2)
        m /= 2;      // exact, in [1 - 2^-9, 1)
        e += 1;
        j = 0;
    }
    const ld c = 1 + static_cast<ld>(j) / 128;  // exact
    const ld u = m - c;                         // exact
    const ld f = u / c;
    const pair<ld> fc = two_product(f, c);
    const ld f_lo = ((u - fc.hi) - fc.lo) / c;
    constexpr ld c3 = 1.0L / 3, c5 = 1.0L / 5, c6 = 1.0L / 6, c7 = 1.0L / 7, c9 = 1.0L / 9;
    const ld q =
        f * f *
        (-0.5L +
         f * (c3 + f * (-0.25L + f * (c5 + f * (-c6 + f * (c7 + f * (-0.125L + f * (c9 + f * -0.1L))))))));
    const ld small = (f_lo - f_lo * f) + q;  // ln(1 + f) - f
    const ld scale = static_cast<ld>(e);
    const tables::pair_entry& l = tables::log_one_plus_128ths[j];
    const pair<ld> a = two_sum(scale * tables::ln2_hi, l.hi);  // product exact
    const pair<ld> b = two_sum(a.hi, f);
    const ld lo = a.lo + b.lo + ((scale * tables::ln2_lo + l.lo) + small);
    return fast_two_sum(b.hi, lo);
}

// ln x; for x <= 0, infinities and NaNs the values of the C function (a NaN
// below zero, -infinity at zero), without an errno report.
inline ld log(ld x) noexcept {
    if (!(x > 0) || !is_finite_bits(x)) {
        if (x == 0) return -std::numeric_limits<ld>::infinity();
        if (x < 0) return std::numeric_limits<ld>::quiet_NaN();
        return x + x;  // +infinity or NaN
    }
    const pair<ld> l = log_pair(x);
    return l.hi + l.lo;
}

// x^y for finite x > 0 and finite y, as e^(y ln x) with y ln x carried as a
// pair into the exponential. Other arguments go to the C run-time's pow,
// with errno kept as it was.
inline ld pow(ld x, ld y) noexcept {
    if (!(x > 0) || !is_finite_bits(x) || !is_finite_bits(y)) {
        const int saved = errno;
        const ld r = std::pow(x, y);
        errno = saved;
        return r;
    }
    const pair<ld> l = log_pair(x);
    if (l.hi == 0) return 1;  // x == 1, for every y
    // Out of range by the rounded product alone. Past this test |y| is below
    // 2^78, since |ln x| is at least about 2^-64 for x != 1, and the exact
    // product cannot overflow in its splitting.
    const ld product = y * l.hi;
    if (product > exp_overflow_limit) return std::numeric_limits<ld>::infinity();
    if (product < exp_underflow_limit) return 0;
    const pair<ld> p = two_product(y, l.hi);
    const ld tail = p.lo + y * l.lo;
    const scaled_pair e = exp_scaled(p.hi, tail);
    return scale_by_power_of_two(e.value.hi + e.value.lo, e.scale);
}

}  // namespace tarvik::math::detail::own

#endif
