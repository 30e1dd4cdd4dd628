// The one error policy of the math family: each kind of error sets errno and
// yields a fixed value. errno is only ever set, never cleared, so a call that
// reports nothing leaves the caller's errno untouched.
//
// Two result checks sit between the algorithms and the caller:
//  - check_result (double and long double libraries): an infinite or a
//    subnormal result of the library's width sets ERANGE and is returned
//    unchanged;
//  - narrow_to_float (float library): the double result is rounded to float,
//    reporting overflow, underflow to zero (+0 returned) and float subnormals.
#ifndef TARVIK_MATH_SRC_ERROR_POLICY_HPP
#define TARVIK_MATH_SRC_ERROR_POLICY_HPP

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace tarvik::math::detail {

// Domain error: argument outside the domain, or a NaN where a number is due.
template <class T>
T domain_error() noexcept {
    errno = EDOM;
    return std::numeric_limits<T>::quiet_NaN();
}

// Pole error (gamma functions at their poles): reported like a domain error.
template <class T>
T pole_error() noexcept {
    return domain_error<T>();
}

// Overflow: an infinity with the sign of the true result.
template <class T>
T overflow_error(bool negative) noexcept {
    errno = ERANGE;
    const T inf = std::numeric_limits<T>::infinity();
    return negative ? -inf : inf;
}

// Underflow of a computed result to zero: +0, whatever the true sign.
template <class T>
T underflow_error() noexcept {
    errno = ERANGE;
    return T(0);
}

// A subnormal result is reported and handed back as it is.
template <class T>
T subnormal_result(T r) noexcept {
    errno = ERANGE;
    return r;
}

// Rounding error with a floating result: +-largest finite value of the width.
// A NaN argument is not greater than zero and gets the negative value.
template <class T, class A>
T rounding_error(A x) noexcept {
    errno = ERANGE;
    const T largest = std::numeric_limits<T>::max();
    return x > 0 ? largest : -largest;
}

// Rounding error with an integer result: the type's maximum or minimum.
template <class I, class A>
I integer_rounding_error(A x) noexcept {
    errno = ERANGE;
    return x > 0 ? std::numeric_limits<I>::max() : std::numeric_limits<I>::min();
}

// Result check of the double and long double special functions, with the
// limits of the library's own width.
template <class T>
T check_result(T r) noexcept {
    if constexpr (std::is_same_v<T, double>) {
        // One test of the exponent field on the common path: only a zero, a
        // subnormal, an infinity or a NaN has it all zeros or all ones.
        std::uint64_t bits;
        std::memcpy(&bits, &r, sizeof bits);
        const std::uint32_t exponent = static_cast<std::uint32_t>(bits >> 52) & 0x7ffu;
        if (exponent - 1u >= 0x7feu) {
            const bool fraction = (bits & 0xfffffffffffffull) != 0;
            if (exponent == 0 ? fraction : !fraction) errno = ERANGE;  // subnormal or infinity
        }
        return r;
    } else {
        const T a = std::fabs(r);
        if (a > std::numeric_limits<T>::max()) {
            errno = ERANGE;
        } else if (r != 0 && a < std::numeric_limits<T>::min()) {
            errno = ERANGE;
        }
        return r;  // NaN fails both comparisons and passes silently
    }
}

// Float narrowing check: the double result r of a float special function.
inline float narrow_to_float(double r) noexcept {
    const double a = std::fabs(r);
    const float f = static_cast<float>(r);
    if (a > static_cast<double>(std::numeric_limits<float>::max())) {
        errno = ERANGE;  // rounds to nearest: may still land on the float maximum
        return f;
    }
    if (r != 0 && f == 0) return underflow_error<float>();
    if (a < static_cast<double>(std::numeric_limits<float>::min()) && f != 0) {
        return subnormal_result(f);
    }
    return f;
}

}  // namespace tarvik::math::detail

#endif
