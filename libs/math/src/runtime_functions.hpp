// The exponential, logarithm, power, e^x - 1 (for |x| > 1/2), and the sine
// and cosine for |x| <= pi/2, that the algorithms build on: the C library's
// for float and double; for long double the platform layer's choice of the
// first four, and the library's own sine and cosine on every platform (the
// Windows C run-time's are the x87 instructions, whose low bits vary).
// long_double_runtime.hpp comes from the platform's folder (src/posix or
// src/win32, on the include path of the long double library's build).
#ifndef TARVIK_MATH_SRC_RUNTIME_FUNCTIONS_HPP
#define TARVIK_MATH_SRC_RUNTIME_FUNCTIONS_HPP

#include <cmath>
#include <type_traits>

#include "long_double_runtime.hpp"
#include "sin_cos_long_double.hpp"

namespace tarvik::math::detail {

template <class T>
T exp_of(T x) noexcept {
    if constexpr (std::is_same_v<T, long double>) {
        return long_double_runtime::exp(x);
    } else {
        return std::exp(x);
    }
}

template <class T>
T log_of(T x) noexcept {
    if constexpr (std::is_same_v<T, long double>) {
        return long_double_runtime::log(x);
    } else {
        return std::log(x);
    }
}

template <class T>
T pow_of(T x, T y) noexcept {
    if constexpr (std::is_same_v<T, long double>) {
        return long_double_runtime::pow(x, y);
    } else {
        return std::pow(x, y);
    }
}

template <class T>
T exp_minus_one_beyond_half(T x) noexcept {
    if constexpr (std::is_same_v<T, long double>) {
        return long_double_runtime::exp_minus_one(x);
    } else {
        return std::exp(x) - 1;
    }
}

// sin x and cos x for |x| <= pi/2 (the reflection formula's arguments).
template <class T>
T sin_of(T x) noexcept {
    if constexpr (std::is_same_v<T, long double>) {
        return own::sin(x);
    } else {
        return std::sin(x);
    }
}

template <class T>
T cos_of(T x) noexcept {
    if constexpr (std::is_same_v<T, long double>) {
        return own::cos(x);
    } else {
        return std::cos(x);
    }
}

}  // namespace tarvik::math::detail

#endif
