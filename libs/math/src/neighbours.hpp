// nextafter and nexttoward: one step up or down from x in a given width.
//
// Tiny normal values are scaled up by 2^(2p) before the step and back down
// after it, so that the step is computed on a value whose neighbour distance
// is still a normal number. The smallest step away from zero is the smallest
// subnormal, or the smallest normal value while the calling thread flushes
// subnormals (it would vanish otherwise).
#ifndef TARVIK_MATH_SRC_NEIGHBOURS_HPP
#define TARVIK_MATH_SRC_NEIGHBOURS_HPP

#include <cerrno>
#include <cmath>
#include <limits>

#include "error_policy.hpp"
#include "float_bits.hpp"
#include "platform.hpp"

namespace tarvik::math::detail {

// Step parameters of a width; p = significand digits.
template <class T>
struct step_width {
    static constexpr int p = std::numeric_limits<T>::digits;
    static constexpr T largest = std::numeric_limits<T>::max();
    static constexpr T smallest_normal = std::numeric_limits<T>::min();
    // Below smallest_normal * 2^(p+1) the distance to a neighbour would not be
    // a normal number: step on the value scaled by 2^(2p) instead.
    static constexpr T scaling_threshold = [] {
        T t = smallest_normal;
        for (int i = 0; i < p + 1; ++i) t *= 2;  // exact: powers of two
        return t;
    }();
    static T smallest_step() noexcept {
        return subnormals_flushed() ? smallest_normal : std::numeric_limits<T>::denorm_min();
    }
};

// The x87 arithmetic of long double keeps its subnormals whatever the SSE
// flush bits say, so its smallest step is always the smallest subnormal.
template <>
inline long double step_width<long double>::smallest_step() noexcept {
    return std::numeric_limits<long double>::denorm_min();
}

// 2^n in T, rounded like ldexp (to zero below half the smallest subnormal)
// but without the errno that the C library sets when the result is zero: a
// zero distance is expected here and replaced by the smallest step.
template <class T>
T power_of_two(int n) noexcept {
    const int saved = errno;
    const T r = std::scalbn(T(1), n);
    errno = saved;
    return r;
}

template <class T>
T step_up(T v) noexcept;
template <class T>
T step_down(T v) noexcept;

template <class T>
T step_up(T v) noexcept {
    using W = step_width<T>;
    if (!is_finite_bits(v)) {
        if (v < 0) return -W::largest;  // -infinity steps to the lowest finite value
        return domain_error<T>();
    }
    if (v >= W::largest) return overflow_error<T>(false);
    if (v == 0) return W::smallest_step();
    if (is_normal_bits(v) && std::fabs(v) < W::scaling_threshold && v != -W::smallest_normal) {
        return std::scalbn(step_up(std::scalbn(v, 2 * W::p)), -2 * W::p);
    }
    int e = 0;
    const T m = std::frexp(v, &e);
    if (m == T(-0.5)) --e;  // stepping up from -2^k lands in the finer binade below
    T diff = power_of_two<T>(e - W::p);
    if (diff == 0) diff = W::smallest_step();
    return v + diff;
}

template <class T>
T step_down(T v) noexcept {
    using W = step_width<T>;
    if (!is_finite_bits(v)) {
        if (v > 0) return W::largest;  // +infinity steps to the largest finite value
        return domain_error<T>();
    }
    if (v <= -W::largest) return overflow_error<T>(true);
    if (v == 0) return -W::smallest_step();
    if (is_normal_bits(v) && std::fabs(v) < W::scaling_threshold && v != W::smallest_normal) {
        return std::scalbn(step_down(std::scalbn(v, 2 * W::p)), -2 * W::p);
    }
    int e = 0;
    const T m = std::frexp(v, &e);
    if (m == T(0.5)) --e;  // stepping down from 2^k lands in the finer binade below
    T diff = power_of_two<T>(e - W::p);
    if (diff == 0) diff = W::smallest_step();
    return v - diff;
}

// The neighbour of x toward y. The direction y may be wider than x
// (nexttoward): the comparison happens in the common type, the step in T.
template <class T, class D>
T next_toward(T x, D y) noexcept {
    if (y > x) return step_up(x);
    if (x == y) return x;  // x, not y: the sign of zero is x's
    return step_down(x);   // y < x, or a NaN on either side
}

}  // namespace tarvik::math::detail

#endif
